import * as Dialog from '@radix-ui/react-dialog';
import { X } from 'lucide-react';
import type { ReactNode } from 'react';
import { cn } from '../../lib/cn';

export interface ModalProps {
  open: boolean;
  /** Called with false when Escape, a click on the overlay or the Close control asks to close. */
  onOpenChange: (open: boolean) => void;
  /** The dialog's heading; may hold an icon. */
  title: ReactNode;
  /** Optional text under the title, announced as the dialog's description. */
  description?: ReactNode;
  /** Width and other classes of the panel, e.g. "max-w-sm". */
  className?: string;
  titleClassName?: string;
  /** Buttons in the lower right corner. */
  footer?: ReactNode;
  children?: ReactNode;
}

/**
 * A centred modal over a half-black overlay. Escape, a click on the overlay and the × control
 * in the top-right corner (labelled "Close") all close it. The content is removed while closed.
 */
export function Modal({
  open,
  onOpenChange,
  title,
  description,
  className,
  titleClassName,
  footer,
  children,
}: ModalProps) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay data-testid="modal-overlay" className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content
          className={cn(
            'fixed left-1/2 top-1/2 z-50 flex max-h-[90vh] w-[calc(100%-2rem)] max-w-lg -translate-x-1/2 -translate-y-1/2 flex-col gap-4',
            'rounded-lg border border-border bg-card p-6 text-foreground shadow-2xl focus:outline-none',
            className,
          )}
          {...(description == null ? { 'aria-describedby': undefined } : {})}
        >
          <div className="flex flex-col gap-1.5 pr-6">
            <Dialog.Title className={cn('flex items-center gap-2 text-lg font-semibold leading-none', titleClassName)}>
              {title}
            </Dialog.Title>
            {description != null && (
              <Dialog.Description className="text-sm text-muted-foreground">{description}</Dialog.Description>
            )}
          </div>
          {children}
          {footer != null && <div className="flex justify-end gap-2">{footer}</div>}
          <Dialog.Close
            aria-label="Close"
            className="absolute right-4 top-4 rounded-sm opacity-70 transition-opacity hover:opacity-100 focus:outline-none focus-visible:ring-2 focus-visible:ring-accent/60"
          >
            <X className="h-4 w-4" />
          </Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
