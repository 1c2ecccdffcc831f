// Answers GTK's native file chooser as a person would: focus it, type a path, press Enter.
//
// Keys go to the window holding the X focus. Xvfb runs no window manager, so once a dialog is
// gone the focus falls back to the window under the pointer, the application's, and a spare
// Enter presses the page's focused control: often the button that opened the dialog, which
// opens it again. So keys are sent only while the dialog is up and holds the focus, and the
// page's focus is dropped first when the caller hands over its WebDriver session.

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

async function isOpen(id, title) {
  return (await visibleWindows(title)).includes(id);
}

async function closed(id, title, ms) {
  try {
    await waitFor(async () => !(await isOpen(id, title)), { ms, what: 'the dialog to close' });
    return true;
  } catch {
    return false;
  }
}

// Gives the dialog the keyboard; true once it is up and holds the focus, false when it is gone.
async function focusDialog(id, title) {
  for (let tries = 0; tries < 10; tries++) {
    if (!(await isOpen(id, title))) return false;
    await xdotool('windowfocus', '--sync', id).catch(() => {});
    if ((await xdotool('getwindowfocus').catch(() => '')) === id) return true;
    await sleep(100);
  }
  throw new Error(`the dialog titled /${title ?? 'any'}/ does not take the focus`);
}

// With nothing focused in the page, a key that reaches it after all presses nothing.
async function blurPage(session) {
  await session?.execute('document.activeElement?.blur();');
}

// Keys sent before a freshly mapped dialog takes input are lost, so each attempt waits a little
// longer. `keys` returns once the dialog has closed, or false to try again.
async function withRetries(title, session, keys) {
  await blurPage(session);
  const id = await findDialog(title);
  for (let attempt = 0; attempt < 4; attempt++) {
    await sleep(250 * (attempt + 1));
    if (!(await focusDialog(id, title))) return id;
    if (await keys(id)) return id;
  }
  if (await closed(id, title, 3000)) return id;
  throw new Error(`the dialog titled /${title ?? 'any'}/ did not close`);
}

/**
 * Types `path` into the chooser's location field (the name field of a save dialog) and
 * accepts it. `title` is a regular expression; `session`, the page's WebDriver session.
 */
export async function answerFileDialog(path, { title, session } = {}) {
  return withRetries(title, session, async (id) => {
    await xdotool('key', '--clearmodifiers', 'ctrl+l');
    await sleep(100);
    // A save dialog proposes a name with only its stem selected: replace all of it.
    await xdotool('key', '--clearmodifiers', 'ctrl+a');
    await xdotool('type', '--delay', '10', '--clearmodifiers', path);
    await sleep(150);
    // The location field's completion can take the first Enter; the second then accepts.
    for (let enter = 1; enter <= 2; enter++) {
      if (!(await focusDialog(id, title))) return true;
      await xdotool('key', '--clearmodifiers', 'Return');
      if (await closed(id, title, 1500 * enter)) return true;
    }
    return false;
  });
}

export async function cancelFileDialog({ title, session } = {}) {
  return withRetries(title, session, async (id) => {
    await xdotool('key', '--clearmodifiers', 'Escape');
    return closed(id, title, 3000);
  });
}
