/** "m:ss" of a length in seconds: 75.9 → "1:15", 3600 → "60:00"; 0 gives "". */
export function formatDuration(secs: number): string {
  if (!Number.isFinite(secs) || secs <= 0) return '';
  const minutes = Math.floor(secs / 60);
  const seconds = Math.floor(secs % 60);
  return `${minutes}:${String(seconds).padStart(2, '0')}`;
}

export const SHORT_NAME_LIMIT = 24;

/** Cuts a long file name in the middle, keeping its extension: at most `limit` characters. */
export function shortenName(name: string, limit = SHORT_NAME_LIMIT): string {
  // Counted in code points so that a cut never splits a character in two.
  const chars = Array.from(name);
  if (chars.length <= limit) return name;
  const dot = name.lastIndexOf('.');
  const ext = dot < 0 ? [] : Array.from(name.slice(dot));
  const base = dot < 0 ? chars : Array.from(name.slice(0, dot));
  const room = limit - ext.length - 2;
  if (room >= 4) {
    const head = Math.ceil(room / 2);
    const tail = Math.floor(room / 2);
    return base.slice(0, head).join('') + '..' + base.slice(base.length - tail).join('') + ext.join('');
  }
  // An extension too long to keep: cut the whole name in the middle instead.
  const keep = limit - 2;
  return chars.slice(0, Math.ceil(keep / 2)).join('') + '..' + chars.slice(chars.length - Math.floor(keep / 2)).join('');
}
