// Tiny clips made by ffmpeg's lavfi sources at test time.

import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

// An H.264/AAC MP4 of `seconds` at `size`, with a sine tone unless `audio` is false.
export async function makeClip(file, { seconds = 1, size = '160x120', rate = 30, audio = true } = {}) {
  const args = ['-hide_banner', '-loglevel', 'error', '-y',
    '-f', 'lavfi', '-i', `testsrc2=size=${size}:rate=${rate}:duration=${seconds}`];
  if (audio) args.push('-f', 'lavfi', '-i', `sine=frequency=440:sample_rate=44100:duration=${seconds}`);
  args.push('-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p');
  if (audio) args.push('-c:a', 'aac', '-shortest');
  args.push('-movflags', '+faststart', file);
  await run('ffmpeg', args);
  return file;
}
