// Bridge round trips and first paint in the real window, next to the bare WebKitGTK peer.
//   node bench/bridge/bench.mjs <build-dir>     (needs DISPLAY; bench/bridge/run sets it up)

import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { launchApp } from '../../tests/e2e/lib/app.mjs';

const run = promisify(execFile);

const build = path.resolve(process.argv[2] ?? 'build');
const ROUND_TRIPS = 5000;
// The page's clock ticks in whole milliseconds, so calls are timed in batches: 50 calls a batch
// resolve 20 µs.
const BATCH = 50;
const LAUNCHES = 5;

// Process start to first paint, seen on the X screen by first_paint (no WebDriver involved).
async function firstPaint(program, env) {
  const home = await mkdtemp(path.join(os.tmpdir(), 'montavo-bench-'));
  try {
    const { stdout } = await run(path.join(build, 'bench', 'first_paint'), ['600', '400', program], {
      env: { ...process.env, ...env, XDG_DATA_HOME: home, TMPDIR: home },
    });
    return Number(stdout.trim());
  } finally {
    await rm(home, { recursive: true, force: true });
  }
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];

// A returning user's data folder. A first start loads the demo project, whose probes and
// thumbnails would keep the page busy during the measurement.
async function returningUser(home) {
  const dir = path.join(home, 'com.halvorind.montavo');
  await mkdir(dir, { recursive: true });
  await writeFile(path.join(dir, 'onboarding.json'), JSON.stringify({
    demo_loaded: true, demo_generated: true, own_project_started: true, add_section_tooltip_shown: true,
  }));
}

async function roundTrips({ program, ready, call, env }) {
  const home = await mkdtemp(path.join(os.tmpdir(), 'montavo-bench-'));
  await returningUser(home);
  const app = await launchApp({ program, ready, env: { ...env, XDG_DATA_HOME: home } });
  try {
    const perCall = await app.session.executeAsync(`
      const [total, batch, done] = arguments;
      const call = ${call};
      (async () => {
        for (let i = 0; i < 50; i++) await call();
        const perCall = [];
        for (let b = 0; b < total / batch; b++) {
          const t = performance.now();
          for (let i = 0; i < batch; i++) await call();
          perCall.push(((performance.now() - t) * 1000) / batch);
        }
        done(perCall);
      })();`, [ROUND_TRIPS, BATCH]);
    return perCall.sort((a, b) => a - b);
  } finally {
    await app.close();
    await rm(home, { recursive: true, force: true });
  }
}

async function measure(subject) {
  const trips = await roundTrips(subject);
  const paints = [];
  for (let i = 0; i < LAUNCHES; i++) paints.push(await firstPaint(subject.program, subject.env));
  paints.sort((a, b) => a - b);
  const result = {
    median: percentile(trips, 50),
    p99: percentile(trips, 99),
    paint: paints[Math.floor(paints.length / 2)],
  };
  console.log(`${subject.label.padEnd(16)} round trip median ${result.median.toFixed(0)} µs, p99 ${result.p99.toFixed(0)} µs ` +
    `(${ROUND_TRIPS} calls in batches of ${BATCH}); first paint ${result.paint.toFixed(0)} ms after start ` +
    `(median of ${LAUNCHES})`);
  return result;
}

const montavo = await measure({
  label: 'montavo',
  program: path.join(build, 'montavo'),
  ready: 'return document.readyState === "complete" && !!window.__bridge;',
  call: "() => window.__bridge.invoke('cancel_generation')",
});
const peerSubject = {
  label: 'peer',
  program: path.join(build, 'bench', 'bridge_peer'),
  ready: 'return document.readyState === "complete" && !!window.__peer;',
  call: "() => window.__peer({ n: '', c: 'cancel_generation', a: '{}', b: false })",
  env: {},
};
const peer = await measure(peerSubject);
// Montavo paints without accelerated compositing where no compositing manager runs (as under
// Xvfb); the same peer in that mode shows what the mode alone is worth.
const peerPlain = await measure({ ...peerSubject, label: 'peer, no AC', env: { WEBKIT_DISABLE_COMPOSITING_MODE: '1' } });

const ratios = (other) => `round trip median ${(montavo.median / other.median).toFixed(2)}, ` +
  `p99 ${(montavo.p99 / other.p99).toFixed(2)}, first paint ${(montavo.paint / other.paint).toFixed(2)}`;
console.log(`ratio montavo/peer: ${ratios(peer)}`);
console.log(`ratio montavo/peer, no AC: ${ratios(peerPlain)}`);
console.log(`goals: median round trip <= 250 µs: ${montavo.median <= 250 ? 'met' : 'not met'}; ` +
  `first paint <= 250 ms: ${montavo.paint <= 250 ? 'met' : 'not met'}`);
