// Answers GTK's native file chooser as a person would: focus it, type a path, press Enter.

import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from './app.mjs';

const run = promisify(execFile);

async function xdotool(...args) {
  const { stdout } = await run('xdotool', args);
  return stdout.trim();
}

// The id of the visible window whose title matches `title` (a regular expression).
export async function findDialog(title, { ms = 10000 } = {}) {
  return waitFor(
    async () => {
      const ids = await xdotool('search', '--onlyvisible', '--name', title).catch(() => '');
      return ids.split('\n').filter(Boolean).pop();
    },
    { ms, what: `a dialog titled /${title}/` },
  );
}

async function focus(id) {
  await xdotool('windowfocus', '--sync', id).catch(() => xdotool('windowfocus', id));
}

// Types `path` into the chooser's location field and accepts it.
export async function answerFileDialog(path, { title = '.' } = {}) {
  const id = await findDialog(title);
  await focus(id);
  await xdotool('key', '--clearmodifiers', 'ctrl+l');
  await xdotool('type', '--delay', '5', '--clearmodifiers', path);
  await xdotool('key', '--clearmodifiers', 'Return');
  return id;
}

export async function cancelFileDialog({ title = '.' } = {}) {
  const id = await findDialog(title);
  await focus(id);
  await xdotool('key', '--clearmodifiers', 'Escape');
  return id;
}
