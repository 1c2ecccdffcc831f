import type { ReactNode } from 'react';

/** The wide dashed button that stands where a chosen file will show. */
export function PickFileButton({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="flex w-full items-center justify-center gap-2 rounded-md border border-dashed border-border px-3 py-4 text-sm text-muted-foreground transition-colors hover:border-accent hover:text-accent"
    >
      {children}
    </button>
  );
}
