import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { Film, GripVertical, Scissors, X } from 'lucide-react';
import { localFileUrl } from '../../lib/bridge';
import { cn } from '../../lib/cn';
import { formatDuration, shortenName } from '../../lib/format';
import type { ClipEntry } from '../../types';

export interface ClipCardProps {
  clip: ClipEntry;
  onRemove: () => void;
  onPreview: () => void;
}

/** The length a card shows and whether it comes from a trim; null when nothing is shown. */
export function durationMark(clip: ClipEntry): { secs: number; trimmed: boolean } | null {
  const duration = clip.info?.duration_secs;
  if (!duration) return null;
  const start = clip.trim_start_secs;
  const end = clip.trim_end_secs;
  const trimmed = start != null || end != null;
  return { secs: trimmed ? (end ?? duration) - (start ?? 0) : duration, trimmed };
}

export function ClipCard({ clip, onRemove, onPreview }: ClipCardProps) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } =
    useSortable({ id: clip.id });
  const mark = durationMark(clip);

  return (
    <div
      ref={setNodeRef}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      data-testid="clip-card"
      className={cn(
        'group flex items-center gap-2 rounded-md border border-border bg-background/60 p-1.5 pr-1 transition-colors hover:border-white/25 hover:bg-muted/40',
        isDragging && 'relative z-10 opacity-50',
      )}
    >
      <button
        ref={setActivatorNodeRef}
        type="button"
        aria-label={`Drag ${clip.display_name}`}
        className="flex h-8 w-4 shrink-0 cursor-grab touch-none items-center justify-center text-muted-foreground hover:text-foreground active:cursor-grabbing"
        {...attributes}
        {...listeners}
        tabIndex={-1}
      >
        <GripVertical className="h-4 w-4" />
      </button>

      <button
        type="button"
        onClick={onPreview}
        aria-label={`Preview ${clip.display_name}`}
        className="relative aspect-video w-20 shrink-0 overflow-hidden rounded-sm bg-muted focus:outline-none focus-visible:ring-2 focus-visible:ring-accent/60"
      >
        {clip.thumbnail ? (
          <img
            src={localFileUrl(clip.thumbnail)}
            alt={clip.display_name}
            draggable={false}
            className="h-full w-full object-cover"
          />
        ) : (
          <span className="flex h-full w-full items-center justify-center text-muted-foreground">
            <Film className="h-5 w-5" data-testid="clip-placeholder" />
          </span>
        )}
        {mark && (
          <span
            data-testid="duration-mark"
            data-trimmed={mark.trimmed}
            className={cn(
              'absolute bottom-0.5 right-0.5 flex items-center gap-0.5 rounded px-1 text-[10px] font-medium leading-4 tabular-nums',
              mark.trimmed ? 'bg-accent/80 text-black' : 'bg-black/70 text-white',
            )}
          >
            {mark.trimmed && <Scissors className="h-2.5 w-2.5" data-testid="trim-icon" />}
            {formatDuration(mark.secs)}
          </span>
        )}
      </button>

      <div className="min-w-0 flex-1">
        <div className="truncate text-sm" title={clip.display_name}>
          {shortenName(clip.display_name)}
        </div>
        {clip.info && (
          <div className="truncate text-xs text-muted-foreground">
            {clip.info.width}x{clip.info.height} · {clip.info.codec}
          </div>
        )}
      </div>

      <button
        type="button"
        onClick={onRemove}
        aria-label={`Remove ${clip.display_name}`}
        className="flex h-6 w-6 shrink-0 items-center justify-center rounded-sm text-muted-foreground transition-colors hover:bg-muted hover:text-foreground"
      >
        <X className="h-3.5 w-3.5" />
      </button>
    </div>
  );
}
