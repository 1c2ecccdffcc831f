// Starts the real application under WebKitWebDriver, one isolated session at a time.

import { spawn, execFile } from 'node:child_process';
import { mkdtemp, mkdir, rm } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { Session, request } from './webdriver.mjs';

const run = promisify(execFile);

export const binary = process.env.MONTAVO_BINARY;
export const screenshotDir = process.env.MONTAVO_SCREENSHOTS ?? path.resolve('build/screenshots');
export const sourceDir = process.env.MONTAVO_SOURCE_DIR ?? path.resolve('.');

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Polls `check` until it returns a truthy value or `ms` pass.
export async function waitFor(check, { ms = 30000, every = 50, what = 'condition' } = {}) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await sleep(every);
  }
  throw new Error(`timed out waiting for ${what}${last instanceof Error ? `: ${last.message}` : ''}`);
}

// A screenshot of the whole X display (the window and any native dialog over it).
export async function screenshot(name) {
  await mkdir(screenshotDir, { recursive: true });
  const file = path.join(screenshotDir, `${name}.png`);
  await run('import', ['-window', 'root', file]);
  return file;
}

/**
 * Launches montavo --automation (or `program`) through its own WebKitWebDriver and waits until
 * the `ready` script returns true (by default: the page has loaded and has its bridge).
 * The driver (and so the application) gets a fresh XDG_DATA_HOME and TMPDIR, plus `env`.
 * Returns { session, root, dataHome, tmpDir, invoke, call, screenshot, close }.
 */
export async function launchApp({
  env = {},
  program = binary,
  ready = 'return document.readyState === "complete" && !!window.__bridge;',
} = {}) {
  if (!program) throw new Error('MONTAVO_BINARY is not set; run the suites through tests/e2e/run');
  const root = await mkdtemp(path.join(os.tmpdir(), 'montavo-e2e-'));
  const dataHome = path.join(root, 'data');
  const tmpDir = path.join(root, 'tmp');
  await mkdir(dataHome, { recursive: true });
  await mkdir(tmpDir, { recursive: true });

  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, TMPDIR: tmpDir, ...env },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const stopDriver = async () => {
    if (driver.exitCode === null && driver.signalCode === null) {
      driver.kill('SIGTERM');
      await new Promise((resolve) => driver.once('exit', resolve));
    }
  };

  let session;
  try {
    await waitFor(() => request(base, 'GET', '/status').then((v) => v.ready !== false), { what: 'WebKitWebDriver' });
    session = await Session.create(base, {
      'webkitgtk:browserOptions': { binary: program, args: ['--automation'] },
    });
    await session.setTimeouts(30000);
    await waitFor(() => session.execute(ready), { ms: 60000, what: 'the page and its bridge' });
  } catch (e) {
    await stopDriver();
    await rm(root, { recursive: true, force: true });
    throw e;
  }

  const app = {
    session,
    driverPid: driver.pid,
    root,
    dataHome,
    tmpDir,
    // The bridge's answer as { ok: true, value } or { ok: false, error }.
    call(name, args) {
      return session.executeAsync(
        `const [name, args, done] = arguments;
         window.__bridge.invoke(name, args).then(
           (value) => done({ ok: true, value: value === undefined ? null : value }),
           (error) => done({ ok: false, error, type: typeof error }));`,
        [name, args ?? {}],
      );
    },
    // The answer's value; throws the error text when the call is refused.
    async invoke(name, args) {
      const answer = await app.call(name, args);
      if (!answer.ok) throw new Error(String(answer.error));
      return answer.value;
    },
    screenshot,
    async close() {
      try {
        await session.delete();
      } catch {
        // The application may already be gone.
      }
      await stopDriver();
      await rm(root, { recursive: true, force: true });
    },
  };
  return app;
}
