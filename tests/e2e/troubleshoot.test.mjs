// The Troubleshoot mail of a run whose renders fail with long error texts, from the page's
// button to the system's opener, in the real window.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, copyFile, mkdir, mkdtemp, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { binary, launchApp, waitFor } from './lib/app.mjs';

const run = promisify(execFile);
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

let app;
let work;
let opened;

before(async () => {
  work = await mkdtemp(path.join(os.tmpdir(), 'montavo-e2e-troubleshoot-'));
  // A copy of the application whose ffmpeg fails every render the way a long render does:
  // after a long line of carriage-return-separated progress reports. Everything else
  // (thumbnails, the version) is the real ffmpeg.
  const appDir = path.join(work, 'app');
  await mkdir(appDir);
  await copyFile(binary, path.join(appDir, 'montavo'));
  await chmod(path.join(appDir, 'montavo'), 0o755);
  await symlink(path.join(path.dirname(binary), 'demo'), path.join(appDir, 'demo'));
  const realFfmpeg = (await run('sh', ['-c', 'command -v ffmpeg'])).stdout.trim();
  const realFfprobe = (await run('sh', ['-c', 'command -v ffprobe'])).stdout.trim();
  await symlink(realFfprobe, path.join(appDir, 'ffprobe'));
  await writeFile(path.join(appDir, 'ffmpeg'), `#!/bin/sh
for a in "$@"; do
  if [ "$a" = "-filter_complex" ]; then
    i=0
    while [ $i -lt 80 ]; do
      printf 'frame=%5d fps= 30 q=28.0 size=%8dkB time=00:00:%02d.00 bitrate= 511.5kbits/s speed=1.02x    \\r' $i $i $((i % 60)) >&2
      i=$((i + 1))
    done
    printf '\\nError writing trailer of out.mp4: No space left on device\\n' >&2
    exit 1
  fi
done
exec '${realFfmpeg}' "$@"
`);
  await chmod(path.join(appDir, 'ffmpeg'), 0o755);

  // xdg-open only notes what it was asked to open.
  const bin = path.join(work, 'bin');
  await mkdir(bin);
  opened = path.join(work, 'opened.txt');
  await writeFile(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s' "$1" > '${opened}'\n`);
  await chmod(path.join(bin, 'xdg-open'), 0o755);

  app = await launchApp({ program: path.join(appDir, 'montavo'), env: { PATH: `${bin}:${process.env.PATH}` } });
});

after(async () => {
  await app?.close();
  if (work) await rm(work, { recursive: true, force: true });
});

const js = (script, ...args) => app.session.execute(script, args);
const textOf = (selector) => js(`return document.querySelector(arguments[0])?.innerText ?? null;`, selector);
const lastOpened = () => readFile(opened, 'utf8').catch(() => '');

async function clickButton(text, scope) {
  const el = await waitFor(
    () => js(`return [...(document.querySelector(arguments[1])?.querySelectorAll('button') ?? [])]
      .find((b) => b.textContent.trim() === arguments[0]) ?? null;`, text, scope),
    { what: `button "${text}" in ${scope}` },
  );
  await app.session.click(el[ELEMENT]);
}

// The window still answers a command after the opener was handed the address.
async function stillAnswers() {
  assert.equal((await app.call('cancel_generation')).ok, true);
}

test('a mail address of tens of thousands of characters is handed to the opener', async () => {
  const url = `mailto:support@example.com?subject=Report&body=${'frame%3D%20%20123%0D'.repeat(2000)}`;
  assert.ok(url.length > 40000);
  assert.deepEqual(await app.call('plugin:shell|open', { path: url }), { ok: true, value: null });
  assert.equal(await waitFor(async () => ((await lastOpened()) === url ? url : null), { what: 'xdg-open' }), url);
  await stillAnswers();
});

test('Troubleshoot after a run of long render errors opens the whole mail', async () => {
  await waitFor(async () => /8 combinations/.test((await textOf('footer')) ?? ''), {
    what: 'the demo project', ms: 60000,
  });
  await clickButton('Generate', 'footer');
  await waitFor(() => js(`return !!document.querySelector('[role=dialog]');`), {
    what: 'the Generation Errors dialog', ms: 180000,
  });
  assert.match(await textOf('[role=dialog]'), /No space left on device/);
  await clickButton('Troubleshoot', '[role=dialog]');

  const url = await waitFor(async () => {
    const text = await lastOpened();
    return text.includes('Generation%20Error%20Report') ? text : null;
  }, { what: 'xdg-open to get the mail' });
  assert.match(url, /^mailto:[^?]+\?subject=Montavo%20%E2%80%94%20Generation%20Error%20Report&body=/);
  const body = decodeURIComponent(url.slice(url.indexOf('&body=') + 6));
  assert.match(body, /Failed: 8 of 8 combination\(s\)/);
  // Five error texts, each with its whole progress line.
  assert.equal(body.match(/Error writing trailer of out\.mp4/g)?.length, 5);
  assert.equal(body.match(/frame=/g)?.length, 5 * 80);
  assert.ok(url.length > 30000, `a mail of ${url.length} characters`);
  await stillAnswers();
});
