import { commands, errorText } from './bridge';
import { THUMBNAIL_DIR, type ClipEntry } from '../types';

/**
 * A board entry for the clip at `path`, probed and given a thumbnail. A failure of either is
 * logged and leaves that key out, so the clip still joins; `demo` marks the log lines.
 */
export async function makeClipEntry(id: string, path: string, displayName: string, demo = false): Promise<ClipEntry> {
  const kind = demo ? 'demo ' : '';
  const entry: ClipEntry = { id, path, display_name: displayName };
  try {
    entry.info = await commands.getClipInfo(path);
  } catch (e) {
    console.error(`Failed to get ${kind}clip info:`, errorText(e));
  }
  const thumbnail = `${THUMBNAIL_DIR}${id}.jpg`;
  try {
    await commands.generateThumbnail(path, thumbnail);
    entry.thumbnail = thumbnail;
  } catch (e) {
    console.error(`Failed to generate ${kind}thumbnail:`, errorText(e));
  }
  return entry;
}
