// Parsing and display rules of the Settings dialog.

/** The part of a path after the last '/'. */
export function fileNameOf(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/** A long poster name shows as its first 20 characters, '...' and its last 10. */
export function shortenPosterName(name: string): string {
  const chars = Array.from(name);
  if (chars.length <= 30) return name;
  return chars.slice(0, 20).join('') + '...' + chars.slice(-10).join('');
}

/**
 * A typed size: optional sign and leading digits, the rest ignored; no number or 0 gives the
 * fallback, a negative number is kept as read.
 */
export function parseSizeField(text: string, fallback: number): number {
  const match = /^\s*([+-]?\d+)/.exec(text);
  if (!match) return fallback;
  const value = Number.parseInt(match[1], 10);
  return value === 0 || !Number.isFinite(value) ? fallback : value;
}

/** Music length as m:ss, both parts taken downwards. */
export function formatMusicDuration(secs: number): string {
  const minutes = Math.floor(secs / 60);
  const seconds = Math.floor(secs % 60);
  return `${minutes}:${String(seconds).padStart(2, '0')}`;
}
