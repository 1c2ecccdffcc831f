import { SortableContext, useSortable, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import * as ScrollArea from '@radix-ui/react-scroll-area';
import { Check, GripVertical, Pencil, Plus, Trash2 } from 'lucide-react';
import { useInlineRename } from '../../hooks/useInlineRename';
import { cn } from '../../lib/cn';
import type { ClipEntry, SectionEntry } from '../../types';
import { Button } from '../ui/Button';
import { ClipCard } from './ClipCard';

export interface SectionColumnProps {
  section: SectionEntry;
  onRename: (name: string) => void;
  onRemove: () => void;
  onAddClips: () => void;
  onRemoveClip: (clipId: string) => void;
  onPreviewClip: (clip: ClipEntry) => void;
}

export function SectionColumn({ section, onRename, onRemove, onAddClips, onRemoveClip, onPreviewClip }: SectionColumnProps) {
  const { editing, draft, setDraft, startEditing, commit, onKeyDown } = useInlineRename(
    section.name,
    onRename,
    section.name,
  );
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } =
    useSortable({ id: section.id });

  return (
    <div
      ref={setNodeRef}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      data-testid="section-column"
      className={cn(
        'flex max-h-full w-80 min-w-[280px] max-w-[360px] shrink-0 flex-col rounded-lg border border-border bg-card',
        isDragging && 'relative z-10 opacity-50',
      )}
    >
      <div className="flex h-12 shrink-0 items-center gap-1.5 border-b border-border px-2">
        <button
          ref={setActivatorNodeRef}
          type="button"
          aria-label={`Drag section ${section.name}`}
          className="flex h-7 w-5 shrink-0 cursor-grab touch-none items-center justify-center text-muted-foreground hover:text-foreground active:cursor-grabbing"
          {...attributes}
          {...listeners}
          tabIndex={-1}
        >
          <GripVertical className="h-4 w-4" />
        </button>
        {editing ? (
          <>
            <input
              autoFocus
              aria-label="Section name"
              value={draft}
              onChange={(e) => setDraft(e.target.value)}
              onKeyDown={onKeyDown}
              className="h-8 min-w-0 flex-1 rounded-md border border-input bg-background px-2 text-sm outline-none focus:border-accent"
            />
            <Button size="icon-sm" aria-label="Save section name" onClick={commit}>
              <Check className="h-4 w-4" />
            </Button>
          </>
        ) : (
          <>
            <span className="min-w-0 flex-1 truncate font-medium" title={section.name}>
              {section.name}
            </span>
            <span
              data-testid="clip-count"
              className="shrink-0 rounded-full bg-muted px-2 py-0.5 text-xs tabular-nums text-muted-foreground"
            >
              {section.clips.length}
            </span>
            <Button size="icon-sm" aria-label="Rename section" onClick={startEditing}>
              <Pencil className="h-3.5 w-3.5" />
            </Button>
            <Button variant="ghost-destructive" size="icon-sm" aria-label="Delete section" onClick={onRemove}>
              <Trash2 className="h-3.5 w-3.5" />
            </Button>
          </>
        )}
      </div>

      <ScrollArea.Root type="hover" className="min-h-0 flex-1 overflow-hidden">
        <ScrollArea.Viewport className="h-full max-h-full w-full [&>div]:!block">
          {section.clips.length === 0 ? (
            <div className="flex flex-col items-center justify-center px-4 py-10 text-center">
              <p className="text-sm text-muted-foreground">No clips yet</p>
              <p className="mt-1 text-xs text-muted-foreground/70">Click below to add videos</p>
            </div>
          ) : (
            <SortableContext items={section.clips.map((c) => c.id)} strategy={verticalListSortingStrategy}>
              <div className="flex flex-col gap-1.5 p-2">
                {section.clips.map((clip) => (
                  <ClipCard
                    key={clip.id}
                    clip={clip}
                    onRemove={() => onRemoveClip(clip.id)}
                    onPreview={() => onPreviewClip(clip)}
                  />
                ))}
              </div>
            </SortableContext>
          )}
        </ScrollArea.Viewport>
        <ScrollArea.Scrollbar orientation="vertical" className="flex w-1.5 touch-none select-none p-px">
          <ScrollArea.Thumb className="relative flex-1 rounded-full bg-white/20" />
        </ScrollArea.Scrollbar>
      </ScrollArea.Root>

      <div className="shrink-0 border-t border-border p-2">
        <Button variant="outline" size="sm" className="w-full" onClick={onAddClips}>
          <Plus className="h-4 w-4" />
          Add Clips
        </Button>
      </div>
    </div>
  );
}
