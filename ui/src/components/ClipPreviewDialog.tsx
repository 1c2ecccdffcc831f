import { RotateCcw, Scissors } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { localFileUrl } from '../lib/bridge';
import { initialTrim, isTrimmed, oneDecimal, trimDiffersFromStored, trimToSave } from '../lib/trim';
import type { ClipEntry } from '../types';
import { TrimTimeline } from './TrimTimeline';
import { Button } from './ui/Button';
import { Modal } from './ui/Modal';

export interface ClipPreviewDialogProps {
  clip: ClipEntry | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSaveTrim: (start: number | undefined, end: number | undefined) => void;
}

export function ClipPreviewDialog({ clip, open, onOpenChange, onSaveTrim }: ClipPreviewDialogProps) {
  if (!clip) return null;
  return (
    <Modal open={open} onOpenChange={onOpenChange} title={clip.display_name} className="max-w-3xl">
      <PreviewBody key={clip.id} clip={clip} onOpenChange={onOpenChange} onSaveTrim={onSaveTrim} />
    </Modal>
  );
}

function PreviewBody({
  clip,
  onOpenChange,
  onSaveTrim,
}: {
  clip: ClipEntry;
  onOpenChange: (open: boolean) => void;
  onSaveTrim: ClipPreviewDialogProps['onSaveTrim'];
}) {
  const videoRef = useRef<HTMLVideoElement>(null);
  const [currentTime, setCurrentTime] = useState(0);
  const [trimStart, setTrimStart] = useState(() => initialTrim(clip).start);
  const [trimEnd, setTrimEnd] = useState(() => initialTrim(clip).end);
  const [videoDuration, setVideoDuration] = useState(0);

  // Another entry, or the same one with a new stored trim, starts again from what is stored.
  useEffect(() => {
    const t = initialTrim(clip);
    setTrimStart(t.start);
    setTrimEnd(t.end);
    setCurrentTime(0);
  }, [clip]);

  const probed = clip.info?.duration_secs;
  const duration = probed ?? videoDuration;

  // The listeners read the latest trim without being attached again.
  const trimRef = useRef({ trimStart, trimEnd });
  trimRef.current = { trimStart, trimEnd };

  const onLoadedMetadata = () => {
    const video = videoRef.current;
    if (!video) return;
    const d = Number.isFinite(video.duration) ? video.duration : 0;
    setVideoDuration(d);
    if (!probed && trimRef.current.trimEnd === 0) setTrimEnd(d);
  };

  const onTimeUpdate = () => {
    const video = videoRef.current;
    if (!video) return;
    const t = video.currentTime;
    setCurrentTime(t);
    const { trimStart: start, trimEnd: end } = trimRef.current;
    if (end > 0 && t >= end) {
      video.pause();
      video.currentTime = start;
      setCurrentTime(start);
    }
  };

  const seek = (t: number) => {
    if (videoRef.current) videoRef.current.currentTime = t;
    setCurrentTime(t);
  };

  const changeStart = (t: number) => {
    setTrimStart(t);
    if (videoRef.current) videoRef.current.currentTime = t;
  };

  const changeEnd = (t: number) => {
    setTrimEnd(t);
    const video = videoRef.current;
    if (video && video.currentTime > t) video.currentTime = Math.max(trimStart, t - 0.5);
  };

  const reset = () => {
    setTrimStart(0);
    setTrimEnd(duration);
    seek(0);
  };

  const save = () => {
    const { start, end } = trimToSave(trimStart, trimEnd, duration);
    onSaveTrim(start, end);
    onOpenChange(false);
  };

  const trimmed = isTrimmed(trimStart, trimEnd, duration);
  const changed = trimDiffersFromStored(trimStart, trimEnd, duration, clip);

  return (
    <div className="space-y-4">
      <div className="aspect-video w-full overflow-hidden rounded-md bg-black">
        <video
          ref={videoRef}
          src={localFileUrl(clip.path)}
          controls
          autoPlay
          className="h-full w-full"
          onLoadedMetadata={onLoadedMetadata}
          onTimeUpdate={onTimeUpdate}
          data-testid="preview-video"
        />
      </div>

      {duration > 0 && (
        <TrimTimeline
          duration={duration}
          trimStart={trimStart}
          trimEnd={trimEnd}
          currentTime={currentTime}
          onTrimStartChange={changeStart}
          onTrimEndChange={changeEnd}
          onSeek={seek}
        />
      )}

      {clip.info && (
        <div className="flex flex-wrap gap-x-4 gap-y-1 text-xs text-muted-foreground" data-testid="clip-info">
          <span>
            {clip.info.width}x{clip.info.height}
          </span>
          <span>{oneDecimal(clip.info.fps)} fps</span>
          <span>{clip.info.codec}</span>
          <span>{oneDecimal(clip.info.duration_secs)}s</span>
          <span>{clip.info.has_audio ? 'Audio' : 'No audio'}</span>
        </div>
      )}

      <div className="flex justify-end gap-2">
        {trimmed && (
          <Button variant="outline" onClick={reset}>
            <RotateCcw className="h-4 w-4" />
            Reset
          </Button>
        )}
        <Button variant="primary" onClick={save} disabled={!changed}>
          <Scissors className="h-4 w-4" />
          Save Trim
        </Button>
      </div>
    </div>
  );
}
