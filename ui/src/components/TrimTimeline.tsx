import { useEffect, useRef, useState } from 'react';
import {
  clampTrimEnd,
  clampTrimStart,
  formatTrimTime,
  oneDecimal,
  pointerToTime,
  timeToPercent,
} from '../lib/trim';

export interface TrimTimelineProps {
  duration: number;
  trimStart: number;
  trimEnd: number;
  currentTime: number;
  onTrimStartChange: (t: number) => void;
  onTrimEndChange: (t: number) => void;
  onSeek: (t: number) => void;
}

type Handle = 'start' | 'end' | null;

export function TrimTimeline({
  duration,
  trimStart,
  trimEnd,
  currentTime,
  onTrimStartChange,
  onTrimEndChange,
  onSeek,
}: TrimTimelineProps) {
  const barRef = useRef<HTMLDivElement>(null);
  const [dragging, setDragging] = useState<Handle>(null);
  // A release on the bar ends a drag and is followed by a click there; that click is not a seek.
  const suppressClick = useRef(false);

  const timeAt = (clientX: number) => {
    const bar = barRef.current;
    if (!bar) return 0;
    const rect = bar.getBoundingClientRect();
    return pointerToTime(clientX, rect.left, rect.width, duration);
  };

  // The latest values, read by the window listeners of a drag without re-attaching them.
  const live = useRef({ trimStart, trimEnd, duration, onTrimStartChange, onTrimEndChange, timeAt });
  live.current = { trimStart, trimEnd, duration, onTrimStartChange, onTrimEndChange, timeAt };

  useEffect(() => {
    if (!dragging) return;
    const onMove = (e: MouseEvent) => {
      const v = live.current;
      const t = v.timeAt(e.clientX);
      if (dragging === 'start') v.onTrimStartChange(clampTrimStart(t, v.trimEnd));
      else v.onTrimEndChange(clampTrimEnd(t, v.trimStart, v.duration));
    };
    const onUp = () => {
      setDragging(null);
      suppressClick.current = true;
      window.setTimeout(() => {
        suppressClick.current = false;
      }, 0);
    };
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
    return () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
    };
  }, [dragging]);

  const startDrag = (handle: 'start' | 'end') => (e: React.MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    setDragging(handle);
  };

  const onBarClick = (e: React.MouseEvent) => {
    if (dragging || suppressClick.current) return;
    const t = timeAt(e.clientX);
    onSeek(Math.min(trimEnd, Math.max(trimStart, t)));
  };

  const startPct = timeToPercent(trimStart, duration);
  const endPct = timeToPercent(trimEnd, duration);
  const playPct = timeToPercent(currentTime, duration);

  return (
    <div className="select-none space-y-1.5" data-testid="trim-timeline">
      <div
        ref={barRef}
        className="relative h-10 cursor-pointer rounded-md bg-muted"
        onClick={onBarClick}
        data-testid="trim-bar"
      >
        <div className="absolute inset-y-0 left-0 rounded-l-md bg-black/60" style={{ width: `${startPct}%` }} />
        <div
          className="absolute inset-y-0 right-0 rounded-r-md bg-black/60"
          style={{ width: `${Math.max(0, 100 - endPct)}%` }}
        />
        <div
          className="absolute inset-y-0 border-y-2 border-accent bg-accent/20"
          style={{ left: `${startPct}%`, width: `${Math.max(0, endPct - startPct)}%` }}
        />
        <div
          role="slider"
          aria-label="Trim start"
          aria-valuemin={0}
          aria-valuemax={duration}
          aria-valuenow={trimStart}
          className="absolute inset-y-0 w-2 -translate-x-1/2 cursor-ew-resize rounded-sm bg-accent"
          style={{ left: `${startPct}%` }}
          onMouseDown={startDrag('start')}
          onClick={(e) => e.stopPropagation()}
          data-testid="trim-handle-start"
        />
        <div
          role="slider"
          aria-label="Trim end"
          aria-valuemin={0}
          aria-valuemax={duration}
          aria-valuenow={trimEnd}
          className="absolute inset-y-0 w-2 -translate-x-1/2 cursor-ew-resize rounded-sm bg-accent"
          style={{ left: `${endPct}%` }}
          onMouseDown={startDrag('end')}
          onClick={(e) => e.stopPropagation()}
          data-testid="trim-handle-end"
        />
        <div
          className="pointer-events-none absolute inset-y-0 w-0.5 -translate-x-1/2 bg-white"
          style={{ left: `${playPct}%` }}
          data-testid="trim-playhead"
        />
      </div>
      <div className="flex justify-between text-xs text-muted-foreground">
        <span>{formatTrimTime(trimStart)}</span>
        <span>{oneDecimal(trimEnd - trimStart)}s trimmed</span>
        <span>{formatTrimTime(trimEnd)}</span>
      </div>
    </div>
  );
}
