// Bridge round trips and first paint in the real window, next to the bare WebKitGTK peer.
//   node bench/bridge/bench.mjs <build-dir>     (needs DISPLAY; bench/bridge/run sets it up)

import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { launchApp } from '../../tests/e2e/lib/app.mjs';

const run = promisify(execFile);

const build = path.resolve(process.argv[2] ?? 'build');
const ROUND_TRIPS = 2000;
const BATCH = 10;  // the page's clock ticks in whole milliseconds, so calls are timed in batches
const LAUNCHES = 5;

// Process start to first paint, seen on the X screen by first_paint (no WebDriver involved).
async function firstPaint(program) {
  const home = await mkdtemp(path.join(os.tmpdir(), 'montavo-bench-'));
  try {
    const { stdout } = await run(path.join(build, 'bench', 'first_paint'), ['600', '400', program], {
      env: { ...process.env, XDG_DATA_HOME: home, TMPDIR: home },
    });
    return Number(stdout.trim());
  } finally {
    await rm(home, { recursive: true, force: true });
  }
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];

async function roundTrips({ program, ready, call }) {
  const app = await launchApp({ program, ready });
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
  }
}

async function measure(subject) {
  const trips = await roundTrips(subject);
  const paints = [];
  for (let i = 0; i < LAUNCHES; i++) paints.push(await firstPaint(subject.program));
  paints.sort((a, b) => a - b);
  const result = {
    median: percentile(trips, 50),
    p99: percentile(trips, 99),
    paint: paints[Math.floor(paints.length / 2)],
  };
  console.log(`${subject.label.padEnd(8)} round trip median ${result.median.toFixed(0)} µs, p99 ${result.p99.toFixed(0)} µs ` +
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
const peer = await measure({
  label: 'peer',
  program: path.join(build, 'bench', 'bridge_peer'),
  ready: 'return document.readyState === "complete" && !!window.__peer;',
  call: "() => window.__peer({ n: '', c: 'cancel_generation', a: '{}', b: false })",
});

console.log(`ratio montavo/peer: round trip median ${(montavo.median / peer.median).toFixed(2)}, ` +
  `p99 ${(montavo.p99 / peer.p99).toFixed(2)}, first paint ${(montavo.paint / peer.paint).toFixed(2)}`);
console.log(`goals: median round trip <= 250 µs: ${montavo.median <= 250 ? 'met' : 'not met'}; ` +
  `first paint <= 250 ms: ${montavo.paint <= 250 ? 'met' : 'not met'}`);
