import { CheckCircle2 } from 'lucide-react';

/** A green check once ffmpeg has answered the version question; nothing before. */
export function FfmpegBadge({ version }: { version: string }) {
  if (version === '') return null;
  return <CheckCircle2 data-testid="ffmpeg-badge" aria-hidden="true" className="h-4 w-4 text-green-500" />;
}
