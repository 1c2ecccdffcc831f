// Answers GTK's native file chooser as a person would: focus it, type a path, press Enter.

import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { sleep, waitFor } from './app.mjs';

const run = promisify(execFile);

async function xdotool(...args) {
  const { stdout } = await run('xdotool', args);
  return stdout.trim();
}

// Visible windows whose title matches `title`; without one, every titled window but the
// application's own.
async function visibleWindows(title) {
  const ids = (await xdotool('search', '--onlyvisible', '--name', title ?? '.').catch(() => ''))
    .split('\n').filter(Boolean);
  if (title) return ids;
  const named = await Promise.all(ids.map(async (id) => [id, await xdotool('getwindowname', id).catch(() => '')]));
  return named.filter(([, name]) => name && name !== 'Montavo').map(([id]) => id);
}

// The id of the visible window whose title matches `title` (a regular expression), or of the
// newest window other than the application's when no title is given.
export async function findDialog(title, { ms = 15000 } = {}) {
  return waitFor(async () => (await visibleWindows(title)).pop(), { ms, what: `a dialog titled /${title ?? 'any'}/` });
}

async function closed(id, title, ms) {
  try {
    await waitFor(async () => !(await visibleWindows(title)).includes(id), { ms, what: 'the dialog to close' });
    return true;
  } catch {
    return false;
  }
}

async function focus(id) {
  await xdotool('windowfocus', '--sync', id).catch(() => xdotool('windowfocus', id).catch(() => {}));
}

// Keys sent before a freshly mapped dialog takes input are lost, so each attempt waits a little
// longer and checks that the dialog really closed.
async function withRetries(title, keys) {
  const id = await findDialog(title);
  for (let attempt = 0; attempt < 4; attempt++) {
    await sleep(250 * (attempt + 1));
    await focus(id);
    await keys();
    if (await closed(id, title, 3000)) return id;
  }
  throw new Error(`the dialog titled /${title ?? 'any'}/ did not close`);
}

// Types `path` into the chooser's location field and accepts it.
export async function answerFileDialog(path, { title } = {}) {
  return withRetries(title, async () => {
    await xdotool('key', '--clearmodifiers', 'ctrl+l');
    await sleep(100);
    await xdotool('key', '--clearmodifiers', 'ctrl+a');
    await xdotool('type', '--delay', '10', '--clearmodifiers', path);
    await sleep(150);
    await xdotool('key', '--clearmodifiers', 'Return');
  });
}

export async function cancelFileDialog({ title } = {}) {
  return withRetries(title, () => xdotool('key', '--clearmodifiers', 'Escape'));
}
