// The loopback file service, native dialogs and opening addresses with the system.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, symlink, writeFile, chmod } from 'node:fs/promises';
import path from 'node:path';
import { launchApp, waitFor } from './lib/app.mjs';
import { answerFileDialog, cancelFileDialog } from './lib/dialog.mjs';
import { makeClip } from './lib/media.mjs';

let app;
let media;
let clip;
let opened;  // what the fake xdg-open was asked to open, one address a line

before(async () => {
  // A fake xdg-open on the application's PATH records what it is asked to open.
  const scratch = path.join(process.env.TMPDIR ?? '/tmp', `montavo-e2e-open-${process.pid}`);
  const bin = path.join(scratch, 'bin');
  opened = path.join(scratch, 'opened.txt');
  await mkdir(bin, { recursive: true });
  await writeFile(opened, '');
  await writeFile(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  await chmod(path.join(bin, 'xdg-open'), 0o755);

  app = await launchApp({ env: { PATH: `${bin}:${process.env.PATH}` } });
  media = path.join(app.root, 'media files');
  await mkdir(path.join(media, '.hidden'), { recursive: true });
  clip = await makeClip(path.join(media, 'clip one.mp4'));
  await makeClip(path.join(media, '.hidden', 'secret.mp4'));
  await symlink(path.join(media, '.hidden', 'secret.mp4'), path.join(media, 'link.mp4'));
});
after(async () => {
  await app?.close();
});

const urlOf = (file) => app.session.execute('return window.__bridge.localFileUrl(arguments[0]);', [file]);

test('a local file is served with byte ranges', async () => {
  const url = await urlOf(clip);
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\//);
  assert.ok(url.endsWith(encodeURIComponent(clip)));
  const bytes = await readFile(clip);

  const whole = await fetch(url);
  assert.equal(whole.status, 200);
  assert.equal(whole.headers.get('content-type'), 'video/mp4');
  assert.equal(whole.headers.get('accept-ranges'), 'bytes');
  assert.ok(Buffer.from(await whole.arrayBuffer()).equals(bytes));

  const cases = [
    ['bytes=100-199', 206, `bytes 100-199/${bytes.length}`, bytes.subarray(100, 200)],
    [`bytes=${bytes.length - 10}-`, 206, `bytes ${bytes.length - 10}-${bytes.length - 1}/${bytes.length}`,
      bytes.subarray(bytes.length - 10)],
    ['bytes=-5', 206, `bytes ${bytes.length - 5}-${bytes.length - 1}/${bytes.length}`, bytes.subarray(-5)],
    [`bytes=${bytes.length}-`, 416, `bytes */${bytes.length}`, null],
  ];
  for (const [range, status, contentRange, body] of cases) {
    const res = await fetch(url, { headers: { range } });
    assert.equal(res.status, status, range);
    assert.equal(res.headers.get('content-range'), contentRange, range);
    const got = Buffer.from(await res.arrayBuffer());
    if (body) assert.ok(got.equals(body), range);
  }

  // Larger than one streamed chunk: the body arrives whole and in order.
  const { randomBytes } = await import('node:crypto');
  const big = randomBytes(1536 * 1024 + 7);
  const bigFile = path.join(media, 'big.bin');
  await writeFile(bigFile, big);
  const bigUrl = await urlOf(bigFile);
  assert.ok(Buffer.from(await (await fetch(bigUrl)).arrayBuffer()).equals(big));
  const across = await fetch(bigUrl, { headers: { range: 'bytes=262000-800000' } });
  assert.equal(across.status, 206);
  assert.ok(Buffer.from(await across.arrayBuffer()).equals(big.subarray(262000, 800001)));

  const head = await fetch(url, { method: 'HEAD' });
  assert.equal(head.status, 200);
  assert.equal(head.headers.get('content-length'), String(bytes.length));
  assert.equal((await fetch(url, { method: 'POST' })).status, 405);
});

test('hidden, missing and untokened requests are refused', async () => {
  const url = await urlOf(clip);
  const base = url.slice(0, url.lastIndexOf('/') + 1);
  const origin = new URL(url).origin;
  const cases = [
    ['inside a hidden folder', await urlOf(path.join(media, '.hidden', 'secret.mp4')), 403],
    ['a link into a hidden folder', await urlOf(path.join(media, 'link.mp4')), 403],
    ['a missing file', await urlOf(path.join(media, 'none.mp4')), 404],
    ['a folder', await urlOf(media), 404],
    ['no token', `${origin}/${encodeURIComponent(clip)}`, 403],
    ['a wrong token', `${origin}/${'0'.repeat(32)}/${encodeURIComponent(clip)}`, 403],
    ['a relative path', `${base}${encodeURIComponent('etc/passwd')}`, 403],
  ];
  for (const [what, target, status] of cases) {
    assert.equal((await fetch(target)).status, status, what);
  }
});

test('a <video> in the page reaches loadedmetadata through the service', async () => {
  const result = await app.session.executeAsync(`
    const [file, done] = arguments;
    const video = document.createElement('video');
    video.preload = 'metadata';
    video.muted = true;
    video.onloadedmetadata = () => { done({ duration: video.duration, width: video.videoWidth }); video.remove(); };
    video.onerror = () => { done({ error: video.error && video.error.code }); video.remove(); };
    video.src = window.__bridge.localFileUrl(file);
    document.body.appendChild(video);`, [clip]);
  assert.equal(result.error, undefined, `media error ${result.error}`);
  assert.ok(Math.abs(result.duration - 1) < 0.2, `duration ${result.duration}`);
  assert.equal(result.width, 160);
});

test('the open dialog answers the typed path, and null when cancelled', async () => {
  const options = { title: 'Add Clips', multiple: true, filters: [{ name: 'Video', extensions: ['mp4', 'mov'] }] };
  const pending = app.call('plugin:dialog|open', { options });
  await answerFileDialog(clip, { title: 'Add Clips' });
  assert.deepEqual(await pending, { ok: true, value: [clip] });

  const cancelled = app.call('plugin:dialog|save', { options: { title: 'Save Project', defaultPath: 'x.vcproj' } });
  await app.screenshot('local-files-save-dialog').catch(() => {});
  await cancelFileDialog();
  assert.deepEqual(await cancelled, { ok: true, value: null });
});

test('addresses open with the system only as the URL rule allows; _blank links are intercepted', async () => {
  const lines = async () => (await readFile(opened, 'utf8')).split('\n').filter(Boolean);
  assert.deepEqual(await app.call('plugin:shell|open', { path: 'mailto:someone@example.com' }), { ok: true, value: null });
  for (const refused of ['https:///etc', 'file:///etc/passwd', 'javascript:alert(1)', 'http://', '-x https://a.b']) {
    const answer = await app.call('plugin:shell|open', { path: refused });
    assert.equal(answer.ok, false, refused);
  }

  const before = await app.session.execute('return location.href;');
  await app.session.execute(`
    for (const [id, target] of [['blank', '_blank'], ['self', '']]) {
      const a = document.createElement('a');
      a.id = 'e2e-' + id;
      a.href = 'https://example.com/' + id;
      if (target) a.target = target;
      a.textContent = id;
      a.style = 'position:fixed;top:' + (id === 'blank' ? 200 : 240) + 'px;left:200px;z-index:99999';
      // The page keeps the un-intercepted link from navigating away.
      a.addEventListener('click', (e) => { window.__e2eClicks = (window.__e2eClicks || 0) + 1; if (!target) e.preventDefault(); });
      document.body.appendChild(a);
    }`);
  await app.session.click(await app.session.find('#e2e-blank'));
  await app.session.click(await app.session.find('#e2e-self'));
  await waitFor(async () => (await lines()).includes('https://example.com/blank'), { what: 'xdg-open' });
  assert.deepEqual(await lines(), ['mailto:someone@example.com', 'https://example.com/blank']);
  assert.equal(await app.session.execute('return location.href;'), before);
  assert.equal(await app.session.execute('return window.__e2eClicks;'), 2);
});
