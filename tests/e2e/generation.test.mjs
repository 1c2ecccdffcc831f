// Generation, project files, CSV and onboarding through the real window's bridge.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, mkdir, readFile, readdir, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { launchApp, waitFor } from './lib/app.mjs';
import { makeClip } from './lib/media.mjs';

let app;
let work;
let opened;
before(async () => {
  // xdg-open is replaced by a script that only notes what it was asked to open.
  const { mkdtemp } = await import('node:fs/promises');
  const os = await import('node:os');
  work = await mkdtemp(path.join(os.tmpdir(), 'montavo-e2e-gen-'));
  const bin = path.join(work, 'bin');
  await mkdir(bin);
  opened = path.join(work, 'opened.txt');
  await writeFile(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s' "$1" > '${opened}'\n`);
  await chmod(path.join(bin, 'xdg-open'), 0o755);
  app = await launchApp({ env: { PATH: `${bin}:${process.env.PATH}` } });
});
after(async () => {
  await app?.close();
  const { rm } = await import('node:fs/promises');
  if (work) await rm(work, { recursive: true, force: true });
});

// Starts a run from the page and collects every event a listener of the page receives until
// the completion, together with the command's own answer. The run is polled for rather than
// awaited in one script, so a slow machine cannot hit the script timeout.
async function runFromPage(config, { ms = 300000 } = {}) {
  await app.session.executeAsync(
    `const [config, done] = arguments;
     const run = { events: [], answer: null, stops: [] };
     window.__generationRun = run;
     Promise.all([
       window.__bridge.listen('generation-progress', (e) => run.events.push(e)),
       window.__bridge.listen('generation-complete', (e) => run.events.push(e)),
     ]).then((stops) => {
       run.stops = stops;
       window.__bridge.invoke('generate_combinations', { config }).then(
         (value) => { run.answer = { ok: true, value }; },
         (error) => { run.answer = { ok: false, error }; });
       done();
     });`,
    [config],
  );
  await waitFor(
    () => app.session.execute(
      `const run = window.__generationRun;
       return !!run.answer && (!run.answer.ok || run.events.some((e) => e.event === 'generation-complete'));`),
    { ms, every: 200, what: 'the run to complete' },
  );
  return app.session.execute(
    `const run = window.__generationRun;
     run.stops.forEach((stop) => stop());
     return { events: run.events, answer: run.answer };`);
}

function section(name, clips) {
  return {
    id: `section_${name}`,
    name,
    clips: clips.map((p) => ({ path: p, display_name: path.basename(p) })),
  };
}

test('a run started from the page delivers its events in order to a page listener', async () => {
  const clips = path.join(work, 'clips');
  await mkdir(clips);
  const [a, b, c] = await Promise.all(['a.mp4', 'b.mp4', 'c.mp4'].map((n) => makeClip(path.join(clips, n))));
  const out = path.join(work, 'out');
  const { events, answer } = await runFromPage({
    sections: [section('Hook', [a, b]), section('CTA', [c])],
    output_dir: out,
    naming_pattern: 'ad_{index}.mp4',
    target_width: 160,
    target_height: 120,
  });

  assert.equal(answer.ok, true, String(answer.error));
  assert.deepEqual(events.map((e) => e.event),
    ['generation-progress', 'generation-progress', 'generation-progress', 'generation-complete']);
  const progress = events.slice(0, 3).map((e) => e.payload);
  assert.deepEqual(progress.map((p) => [p.current, p.total]), [[0, 2], [1, 2], [2, 2]]);
  assert.equal(progress[0].current_file, '');
  assert.deepEqual(progress.slice(1).map((p) => p.current_file).sort(), ['ad_0001.mp4', 'ad_0002.mp4']);

  const done = events[3].payload;
  assert.deepEqual(done, answer.value);
  assert.equal(done.total_generated, 2);
  assert.equal(done.failed_count, 0);
  assert.equal(done.cancelled, false);
  assert.deepEqual(done.records.map((r) => r.filename), progress.slice(1).map((p) => p.current_file));
  for (const record of done.records) {
    assert.equal(record.filepath, path.join(out, record.filename));
    assert.ok((await stat(record.filepath)).size > 0);
    assert.match(record.generated_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+00:00$/);
  }

  // The records of the run, exported as the page does after a generation.
  const csv = path.join(work, 'records.csv');
  assert.deepEqual(await app.call('export_csv', { records: done.records, outputPath: csv }), { ok: true, value: null });
  const lines = (await readFile(csv, 'utf8')).split('\n');
  assert.equal(lines[0], 'filename,filepath,Hook_clip,Hook_path,CTA_clip,CTA_path,total_duration_sec,generated_at,notes');
  assert.equal(lines.length, 4);
  assert.deepEqual(await app.call('export_csv', { records: [], outputPath: csv }),
    { ok: false, error: 'No records to export', type: 'string' });
});

test('a refused run answers its text and sends no event', async () => {
  const { events, answer } = await runFromPage({
    sections: [section('Hook', [])], output_dir: path.join(work, 'never'), naming_pattern: 'ad_{index}.mp4',
    target_width: 160, target_height: 120,
  });
  assert.deepEqual(answer, { ok: false, error: 'No combinations to generate. Ensure all sections have at least one clip.' });
  assert.deepEqual(events, []);
});

test('the demo clips make eight distinct videos in the demo output folder', async () => {
  const names = ['hook-1.mp4', 'hook-2.mp4', 'body-1.mp4', 'body-2.mp4', 'cta-1.mp4', 'cta-2.mp4'];
  const clips = [];
  for (const name of names) clips.push(await app.invoke('get_demo_clip_path', { filename: name }));
  assert.deepEqual(clips, names.map((n) => path.join(path.dirname(process.env.MONTAVO_BINARY), 'demo', n)));
  assert.deepEqual(await app.call('get_demo_clip_path', { filename: 'nope.mp4' }), {
    ok: false, error: `Demo clip not found: ${path.join(path.dirname(process.env.MONTAVO_BINARY), 'demo', 'nope.mp4')}`,
    type: 'string',
  });

  const out = await app.invoke('get_temp_output_dir');
  assert.equal(out, path.join(app.tmpDir, 'montavo_demo_output'));
  const { answer } = await runFromPage({
    sections: [section('Hook', clips.slice(0, 2)), section('Body', clips.slice(2, 4)), section('CTA', clips.slice(4))],
    output_dir: out,
    naming_pattern: '{sections}.mp4',
    target_width: 320,
    target_height: 180,
  });
  assert.equal(answer.ok, true, String(answer.error));
  assert.equal(answer.value.total_generated, 8);
  const made = (await readdir(out)).filter((n) => n.endsWith('.mp4')).sort();
  assert.equal(made.length, 8);
});

test('projects, onboarding and the folder reveal through the bridge', async () => {
  const project = {
    name: 'E2E',
    sections: [{ id: 's1', name: 'Hook', clips: [{ id: 'clip_1_1', path: '/c.mp4', display_name: 'c.mp4', thumbnail: '/t.jpg' }] }],
    settings: { output_dir: '/out', naming_pattern: 'ad_{index}', target_width: 1080, target_height: 1920 },
  };
  const file = path.join(work, 'p.vcproj');
  assert.deepEqual(await app.call('save_project', { path: file, project }), { ok: true, value: null });
  const first = await readFile(file);
  const loaded = await app.invoke('load_project', { path: file });
  assert.deepEqual(loaded.sections[0].clips[0], { path: '/c.mp4', display_name: 'c.mp4', trim_start_secs: null, trim_end_secs: null });
  await app.invoke('save_project', { path: file, project: loaded });
  assert.deepEqual(await readFile(file), first);
  const missing = await app.call('save_project', { path: path.join(work, 'no', 'p.vcproj'), project });
  assert.match(missing.error, /^Failed to write project file: /);

  // The page keeps its own flags in the same file; these calls only check what the file holds.
  const stored = path.join(app.dataHome, 'com.halvorind.montavo', 'onboarding.json');
  const cases = [
    [{ demo_loaded: true, demo_generated: true, own_project_started: true, add_section_tooltip_shown: true }, 119],
    [{ demo_loaded: false, demo_generated: false, own_project_started: false, add_section_tooltip_shown: false }, 123],
  ];
  for (const [state, size] of cases) {
    await app.invoke('save_onboarding_state', { state });
    assert.deepEqual(await app.invoke('read_onboarding_state'), state);
    assert.equal((await stat(stored)).size, size);
  }

  assert.deepEqual(await app.call('open_in_finder', { path: '/no such/folder' }), { ok: true, value: null });
  assert.equal(await waitFor(() => readFile(opened, 'utf8').catch(() => ''), { what: 'xdg-open' }), '/no such/folder');
});
