// The window, the bridge and the access check, in the real application.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { launchApp, waitFor } from './lib/app.mjs';

const run = promisify(execFile);

let app;
before(async () => {
  app = await launchApp();
});
after(async () => {
  await app?.close();
});

test('the page gets 1200 x 800 at start and the window cannot shrink below 900 x 600', async () => {
  const inner = await app.session.execute('return [window.innerWidth, window.innerHeight];');
  assert.deepEqual(inner, [1200, 800]);
  await app.screenshot('shell-window');

  const rect = await app.session.windowRect();
  await app.session.setWindowRect({ width: 400, height: 300 });
  const small = await app.session.execute('return [window.innerWidth, window.innerHeight];');
  assert.ok(small[0] >= 900 && small[1] >= 600, `shrunk to ${small}`);
  await app.session.setWindowRect({ width: rect.width, height: rect.height });
});

// Mean brightness (0 to 1) of a rectangle of the X screen.
async function brightness([x, y, width, height]) {
  const { stdout } = await run('sh', ['-c',
    `import -window root png:- | convert png:- -crop ${width}x${height}+${x}+${y} -colorspace Gray -format '%[fx:mean]' info:`]);
  return Number(stdout);
}

test('the page repaints what a closed menu covered', async () => {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Montavo$', 'getwindowgeometry', '--shell']);
  const at = Object.fromEntries(stdout.trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
  // Where the Montavo menu drops down over the top of the page.
  const area = [at.X + 10, at.Y + 30, 120, 25];
  const before = await brightness(area);
  await run('xdotool', ['mousemove', String(at.X + 30), String(at.Y + 10), 'click', '1']);
  await waitFor(async () => (await brightness(area)) > before + 0.3, { what: 'the menu to open' });
  await run('xdotool', ['key', 'Escape']);
  await waitFor(async () => Math.abs((await brightness(area)) - before) < 0.05, {
    what: `the covered area to come back to brightness ${before}`,
    ms: 10000,
  });
  await app.screenshot('shell-menu-closed');
});

test('commands answer with their JSON value; refusals are the exact texts', async () => {
  assert.deepEqual(await app.call('cancel_generation'), { ok: true, value: null });
  assert.deepEqual(await app.call('cancel_generation', { unused: 1 }), { ok: true, value: null });

  const cases = [
    ['get_clip_infO', { path: '/x' }, 'Command get_clip_infO not found'],
    ['no_such_command', {}, 'Command no_such_command not found'],
    ['load_project', {},
      'invalid args `path` for command `load_project`: command load_project missing required key path'],
    ['open_in_finder', { path: null },
      'invalid args `path` for command `open_in_finder`: invalid type: null, expected a string'],
  ];
  for (const [name, args, text] of cases) {
    assert.deepEqual(await app.call(name, args), { ok: false, error: text, type: 'string' }, name);
  }

  // Texts cross the bridge with their length: a NUL character does not end them.
  const project = {
    name: 'p', sections: [],
    settings: { output_dir: '', naming_pattern: 'ad_{index}.mp4', target_width: 1, target_height: 1, scale_mode: 'a\0b' },
  };
  assert.deepEqual(await app.call('save_project', { path: '/nonexistent/p.vcproj', project }), {
    ok: false,
    error: 'invalid args `project` for command `save_project`: unknown variant `a\0b`, expected `fit` or `cover`',
    type: 'string',
  });
  assert.deepEqual(await app.call('no\0such'), { ok: false, error: 'Command no\0such not found', type: 'string' });

  const bytes = await app.session.executeAsync(`
    const done = arguments[0];
    window.__bridge.invoke('load_project', new Uint8Array([1, 2])).then((v) => done('resolved'), (e) => done(e));`);
  assert.equal(bytes, 'invalid args `path` for command `load_project`: command load_project expected a value for '
    + 'key path but the IPC call used a bytes payload');
});

test('shell services pass the access check only when granted', async () => {
  assert.deepEqual(await app.call('plugin:fs|remove', { path: '/tmp/x' }),
    { ok: false, error: 'Command plugin:fs|remove not allowed by ACL', type: 'string' });
  assert.deepEqual(await app.call('plugin:nope|open', {}),
    { ok: false, error: 'Command plugin:nope|open not allowed by ACL', type: 'string' });

  // Granted: listening answers, and an address the URL rule refuses is refused by the service.
  const listened = await app.session.executeAsync(`
    const done = arguments[0];
    window.__bridge.listen('x-test', () => {}).then((stop) => stop()).then(() => done('ok'), (e) => done('failed: ' + e));`);
  assert.equal(listened, 'ok');
  const refused = await app.call('plugin:shell|open', { path: 'file:///etc/passwd' });
  assert.equal(refused.ok, false);
  assert.doesNotMatch(refused.error, /not allowed by ACL/);
  const execute = await app.call('plugin:shell|execute', { program: 'sh', args: ['-c', 'true'] });
  assert.equal(execute.ok, false);
});

test('a page the application did not serve gets no bridge', async () => {
  const served = await app.session.execute('return location.href;');
  await app.session.cmd('POST', '/url', { url: 'about:blank' });
  const reached = await app.session.executeAsync(`
    const done = arguments[0];
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bridge;
    if (!handler) { done({ bridge: typeof window.__bridge, posted: 'no handler' }); return; }
    handler.postMessage({ n: '', c: 'cancel_generation', a: '{}', b: false })
      .then((r) => done({ bridge: typeof window.__bridge, posted: String(r) }),
            (e) => done({ bridge: typeof window.__bridge, posted: 'rejected ' + e }));`);
  assert.equal(reached.bridge, 'undefined');
  assert.match(reached.posted, /^(no handler|0Command cancel_generation not allowed by ACL)$/);
  await app.session.cmd('POST', '/url', { url: served });
});

test('the application scheme serves the embedded page with its fallbacks', async () => {
  const { readFile, readdir } = await import('node:fs/promises');
  const path = await import('node:path');
  const dist = path.join(path.dirname(process.env.MONTAVO_BINARY), 'ui-dist');
  const entry = await readFile(path.join(dist, 'index.html'), 'utf8');
  const script = (await readdir(path.join(dist, 'assets'))).find((f) => f.endsWith('.js'));

  const answers = await app.session.executeAsync(`
    const [paths, done] = arguments;
    Promise.all(paths.map((p) => fetch(p).then(async (r) => [p, r.status, r.headers.get('content-type'), await r.text()])))
      .then(done, (e) => done(String(e)));`, [['/', '/index', '/index.html', '/assets/index-old.js', `/assets/${script}`]]);
  assert.ok(Array.isArray(answers), String(answers));
  for (const [p, status, type, text] of answers) {
    assert.equal(status, 200, p);
    if (p.endsWith(script)) {
      assert.match(type, /^text\/javascript/, p);
      assert.equal(text, await readFile(path.join(dist, 'assets', script), 'utf8'));
    } else {
      assert.match(type, /^text\/html/, p);
      assert.equal(text, entry, p);
    }
  }
});
