// Pure rules of the clip preview's trim: clamping, mapping, texts and what Save Trim stores.

export const minTrimGap = 0.1;

/** Nearest value with one decimal, an exact half going up (toFixed rounds the exact double that way). */
export function oneDecimal(value: number): string {
  return value.toFixed(1);
}

/** 'm:ss.s': whole minutes, then the seconds with one decimal, padded to four characters. */
export function formatTrimTime(secs: number): string {
  // Round first so 59.96 s reads 1:00.0 rather than 0:60.0.
  const tenths = Math.round(Number(Math.max(0, secs).toFixed(1)) * 10);
  const minutes = Math.floor(tenths / 600);
  const rest = (tenths - minutes * 600) / 10;
  return `${minutes}:${rest.toFixed(1).padStart(4, '0')}`;
}

export function clampTrimStart(t: number, trimEnd: number): number {
  return Math.max(0, Math.min(trimEnd - minTrimGap, t));
}

export function clampTrimEnd(t: number, trimStart: number, duration: number): number {
  return Math.min(duration, Math.max(trimStart + minTrimGap, t));
}

/** Percentage along the bar for a time; 0 when the duration is 0. */
export function timeToPercent(t: number, duration: number): number {
  return duration > 0 ? (t / duration) * 100 : 0;
}

/** Time under a pointer x; 0 when the bar cannot be measured or there is no duration. */
export function pointerToTime(clientX: number, left: number, width: number, duration: number): number {
  if (!(width > 0) || !(duration > 0)) return 0;
  const fraction = Math.min(1, Math.max(0, (clientX - left) / width));
  return fraction * duration;
}

export interface TrimSource {
  trim_start_secs?: number | null;
  trim_end_secs?: number | null;
  info?: { duration_secs: number } | null;
}

/** The trim a dialog opens with, from the stored entry. */
export function initialTrim(clip: TrimSource): { start: number; end: number } {
  return {
    start: clip.trim_start_secs ?? 0,
    end: clip.trim_end_secs ?? clip.info?.duration_secs ?? 0,
  };
}

export function isTrimmed(start: number, end: number, duration: number): boolean {
  const untrimmed = start === 0 && (end === duration || (duration === 0 && end === 0));
  return !untrimmed;
}

export function trimDiffersFromStored(
  start: number,
  end: number,
  duration: number,
  clip: TrimSource,
): boolean {
  return start !== (clip.trim_start_secs ?? 0) || end !== (clip.trim_end_secs ?? duration);
}

/** What Save Trim stores: undefined leaves the key unset. */
export function trimToSave(
  start: number,
  end: number,
  duration: number,
): { start: number | undefined; end: number | undefined } {
  return {
    start: start === 0 ? undefined : start,
    end: end >= duration ? undefined : end,
  };
}
