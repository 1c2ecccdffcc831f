import * as Popover from '@radix-ui/react-popover';
import { Plus } from 'lucide-react';
import { useRef, useState } from 'react';
import { Button } from '../ui/Button';

export interface AddSectionTileProps {
  onAdd: () => void;
  /** The one-time hint explaining sections is still due. */
  showTooltip: boolean;
  onTooltipDismiss: () => void;
}

export function AddSectionTile({ onAdd, showTooltip, onTooltipDismiss }: AddSectionTileProps) {
  const [hintOpen, setHintOpen] = useState(false);
  const tileRef = useRef<HTMLButtonElement>(null);

  const closeHint = () => {
    setHintOpen(false);
    onTooltipDismiss();
  };

  const onTileClick = () => {
    if (showTooltip && !hintOpen) {
      setHintOpen(true);
      return;
    }
    if (hintOpen) closeHint();
    onAdd();
  };

  return (
    <Popover.Root open={hintOpen} onOpenChange={(open) => (open ? setHintOpen(true) : closeHint())}>
      <Popover.Anchor asChild>
        <button
          ref={tileRef}
          type="button"
          onClick={onTileClick}
          className="flex min-h-[200px] w-[280px] shrink-0 flex-col items-center justify-center gap-2 self-start rounded-lg border-2 border-dashed border-border text-muted-foreground transition-colors hover:border-accent hover:text-accent"
        >
          <Plus className="h-8 w-8" />
          <span className="text-sm font-medium">Add Section</span>
        </button>
      </Popover.Anchor>
      <Popover.Portal>
        <Popover.Content
          side="bottom"
          align="center"
          sideOffset={4}
          // A click on the tile itself is the tile's to handle (it closes the hint and adds).
          onInteractOutside={(e) => {
            if (tileRef.current?.contains(e.target as Node)) e.preventDefault();
          }}
          className="z-50 w-72 rounded-lg border border-border bg-card p-3 text-sm shadow-xl"
        >
          <p className="mb-3">Sections are clip groups — Hook, Body, CTA. Montavo generates every combination.</p>
          <Button
            variant="primary"
            size="sm"
            className="w-full"
            onClick={() => {
              closeHint();
              onAdd();
            }}
          >
            Got it
          </Button>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
