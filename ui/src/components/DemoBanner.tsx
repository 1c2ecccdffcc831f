import { ArrowRight } from 'lucide-react';

/** Invites a first-time user to generate the demo project; it cannot be closed. */
export function DemoBanner() {
  return (
    <div
      role="status"
      className="flex shrink-0 items-center justify-center gap-2 border-b border-accent/20 bg-accent/10 px-4 py-2 text-sm font-medium text-accent"
    >
      <span>This is a demo project. Hit Generate to see Montavo in action</span>
      <ArrowRight className="h-4 w-4" aria-hidden />
    </div>
  );
}
