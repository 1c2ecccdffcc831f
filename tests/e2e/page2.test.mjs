// The demo, generation, the error report, preview and trim, music and poster in the real window,
// with every rendered video checked by ffprobe.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { launchApp, waitFor, sleep } from './lib/app.mjs';
import { answerFileDialog } from './lib/dialog.mjs';
import { makeClip } from './lib/media.mjs';

const run = promisify(execFile);
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const BANNER = 'This is a demo project. Hit Generate to see Montavo in action';

let app;
let work;
const media = {};

before(async () => {
  work = await mkdtemp(path.join(os.tmpdir(), 'montavo-page2-e2e-'));
  const dir = path.join(work, 'media');
  await mkdir(dir);
  // Silent clips, so the music is the only sound in the outputs.
  media.a = await makeClip(path.join(dir, 'a.mp4'), { seconds: 4, size: '320x180', audio: false });
  media.b = await makeClip(path.join(dir, 'b.mp4'), { seconds: 2, size: '320x180', audio: false });
  for (const n of [1, 2, 3]) {
    media[`long${n}`] = await makeClip(path.join(dir, `long${n}.mp4`), { seconds: 8, size: '1280x720' });
  }
  media.music = path.join(dir, 'music.wav');
  await run('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
    'sine=frequency=660:sample_rate=44100:duration=3', media.music]);
  media.poster = path.join(dir, 'poster.png');
  await run('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
    'color=c=orange:s=320x180', '-frames:v', '1', media.poster]);
  // A first start: the data folder is empty.
  app = await launchApp();
});

after(async () => {
  await app?.close();
  if (work) await rm(work, { recursive: true, force: true });
});

// ---- page helpers ---------------------------------------------------------------------------

const js = (script, ...args) => app.session.execute(script, args);

async function element(script, what, args = [], ms = 10000) {
  const el = await waitFor(() => js(script, ...args), { what, ms });
  return el[ELEMENT];
}

/** A button by its text or accessible label, inside the element `scope` selects. */
const button = (text, scope = 'body') =>
  element(
    `const scope = document.querySelector(arguments[1]);
     return scope && [...scope.querySelectorAll('button, [role=radio], [role=checkbox]')].find((b) =>
       b.textContent.trim() === arguments[0] || b.getAttribute('aria-label') === arguments[0] ||
       b.closest('label')?.textContent.trim() === arguments[0]) || null;`,
    `button "${text}" in ${scope}`,
    [text, scope],
  );

// Brought into view first: the Settings dialog scrolls inside itself.
const click = async (el) => {
  await js(`arguments[0].scrollIntoView({ block: 'center' });`, { [ELEMENT]: el });
  await app.session.click(el);
};
const textOf = (selector) => js(`return document.querySelector(arguments[0])?.innerText ?? null;`, selector);
const bodyText = () => js('return document.body.innerText;');
const dialogOpen = () => js(`return !!document.querySelector('[role=dialog]');`);

async function waitText(selector, pattern, what, ms = 10000) {
  return waitFor(async () => {
    const t = await textOf(selector);
    return t !== null && pattern.test(t) ? t : null;
  }, { what, ms });
}

async function closeDialog() {
  await click(await button('Close', '[role=dialog]'));
  await waitFor(async () => !(await dialogOpen()), { what: 'the dialog to close' });
}

/** Drags with real pointer input from one viewport point to another. */
async function drag(from, to) {
  await app.session.cmd('POST', '/actions', {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(from.x), y: Math.round(from.y) },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerMove', duration: 100, origin: 'viewport', x: Math.round(to.x), y: Math.round(to.y) },
        { type: 'pointerUp', button: 0 },
      ],
    }],
  });
  await app.session.cmd('DELETE', '/actions');
}

/** The whole display, once the window has drawn what the page just changed. */
async function screenshot(name) {
  await sleep(400);
  return app.screenshot(name);
}

/** Escape closes whatever dialog an earlier failure left open. */
async function dismissDialogs() {
  if (!(await dialogOpen())) return;
  await app.session.cmd('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: '\uE00C' }, { type: 'keyUp', value: '\uE00C' }] }],
  });
  await waitFor(async () => !(await dialogOpen()), { what: 'open dialogs to close' });
}

async function loadProject(name, project) {
  await dismissDialogs();
  const file = path.join(work, `${name}.vcproj`);
  await writeFile(file, JSON.stringify(project, null, 2));
  await click(await button('Load', 'header'));
  await answerFileDialog(file, { title: '^Open$', session: app.session });
  await waitFor(async () => (await textOf('header'))?.includes(project.name), { what: `project ${project.name} loaded` });
}

function project(name, sections, settings = {}) {
  return {
    name,
    sections: sections.map(([section, clips], i) => ({
      id: `section_${i + 1}`,
      name: section,
      clips: clips.map((p) => ({ path: p, display_name: path.basename(p), trim_start_secs: null, trim_end_secs: null })),
    })),
    settings: {
      output_dir: path.join(work, `out-${name}`),
      naming_pattern: 'ad_{index}.mp4',
      naming_mode: 'template',
      target_width: 320,
      target_height: 180,
      scale_mode: 'fit',
      thumbnail_path: null,
      audio_settings: null,
      ...settings,
    },
  };
}

async function generate(expected, ms = 120000) {
  await click(await button('Generate', 'footer'));
  return waitText('footer', expected, `the bar to read ${expected}`, ms);
}

// ---- ffprobe --------------------------------------------------------------------------------

async function probe(file) {
  const { stdout } = await run('ffprobe', ['-v', 'error', '-show_entries',
    'format=duration:stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels,duration:stream_disposition=attached_pic',
    '-of', 'json', file]);
  const json = JSON.parse(stdout);
  const streams = json.streams;
  return {
    duration: Number(json.format.duration),
    video: streams.find((s) => s.codec_type === 'video' && !s.disposition?.attached_pic),
    audio: streams.find((s) => s.codec_type === 'audio'),
    poster: streams.find((s) => s.codec_type === 'video' && s.disposition?.attached_pic === 1),
  };
}

/** Mean loudness in dB of the sound between `from` and `from + length` seconds. */
async function loudness(file, from, length) {
  const { stderr } = await run('ffmpeg', ['-hide_banner', '-nostats', '-ss', String(from), '-t', String(length),
    '-i', file, '-map', '0:a', '-af', 'volumedetect', '-f', 'null', '-']);
  return Number(/mean_volume: (-?[\d.]+) dB/.exec(stderr)?.[1] ?? -Infinity);
}

async function onboardingFlags() {
  return JSON.parse(await readFile(path.join(app.dataHome, 'com.halvorind.montavo', 'onboarding.json'), 'utf8'));
}

// ---- the flow -------------------------------------------------------------------------------

test('a first start shows the demo with its banner; Generate renders its eight videos and the banner goes', async () => {
  await waitFor(async () => (await bodyText()).includes(BANNER), { what: 'the demo banner', ms: 60000 });
  const columns = await js(`return [...document.querySelectorAll('[data-testid=section-column]')]
    .map((c) => c.querySelector('span[title]').textContent + ':' + c.querySelectorAll('[data-testid=clip-card]').length);`);
  assert.deepEqual(columns, ['Hook:2', 'Body:2', 'CTA:2']);
  assert.match(await textOf('header'), /Demo Project/);
  assert.match(await textOf('footer'), /8 combinations/);
  await waitFor(async () => (await onboardingFlags()).demo_loaded, { what: 'demo_loaded saved' });
  await screenshot('page2-demo-banner');

  await click(await button('Generate', 'footer'));
  await waitFor(async () => /\d+\/8/.test((await textOf('footer')) ?? ''), { what: 'progress n/8', ms: 60000 });
  await screenshot('page2-generate-progress');
  await waitText('footer', /Generated 8 videos/, 'the demo run to finish', 180000);
  // The banner goes in the render after the result's.
  await waitFor(async () => !(await bodyText()).includes(BANNER), { what: 'the banner to go after a run with videos' });
  await waitFor(async () => (await onboardingFlags()).demo_generated, { what: 'demo_generated saved' });
  assert.ok(!(await dialogOpen()), 'no error report for a clean run');

  const outDir = path.join(app.tmpDir, 'montavo_demo_output');
  const names = (await readdir(outDir)).filter((n) => n.endsWith('.mp4')).sort();
  assert.deepEqual(names, Array.from({ length: 8 }, (_, i) => `ad_000${i + 1}.mp4`));
  // The first section varies slowest: ad_0001 is hook-1, body-1, cta-1; ad_0002 ends in cta-2.
  const length = {};
  for (const f of ['hook-1', 'hook-2', 'body-1', 'body-2', 'cta-1', 'cta-2']) {
    length[f] = (await probe(await app.invoke('get_demo_clip_path', { filename: `${f}.mp4` }))).duration;
  }
  for (const [i, name] of names.entries()) {
    const expected = length[`hook-${(i >> 2) + 1}`] + length[`body-${((i >> 1) & 1) + 1}`] + length[`cta-${(i & 1) + 1}`];
    const p = await probe(path.join(outDir, name));
    assert.equal(p.video.codec_name, 'h264', name);
    assert.equal(`${p.video.width}x${p.video.height}`, '1280x720', name);
    assert.equal(p.video.r_frame_rate, '30/1', name);
    assert.equal(p.audio.codec_name, 'aac', name);
    assert.equal(p.audio.sample_rate, '44100', name);
    assert.ok(Math.abs(p.duration - expected) < 0.2, `${name} lasts ${p.duration} s, its clips ${expected} s`);
  }
  await screenshot('page2-generate-results');
});

test('Export CSV of the run writes its records', async () => {
  const csv = path.join(work, 'demo-run.csv');
  await click(await button('Export CSV', 'footer'));
  await answerFileDialog(csv, { title: '^Save$', session: app.session });
  const text = await waitFor(() => readFile(csv, 'utf8').catch(() => null), { what: 'the CSV file' });
  const lines = text.split('\n');
  assert.equal(lines[0], 'filename,filepath,Hook_clip,Hook_path,Body_clip,Body_path,CTA_clip,CTA_path,total_duration_sec,generated_at,notes');
  assert.equal(lines.length, 10, 'header, eight rows and the final line feed');
  assert.equal(lines[9], '');
  const rows = lines.slice(1, 9).map((l) => l.split(','));
  assert.deepEqual(rows.map((r) => r[0]).sort(), Array.from({ length: 8 }, (_, i) => `ad_000${i + 1}.mp4`));
  for (const r of rows) {
    assert.equal(r.length, 11);
    assert.match(r[2], /^hook-[12]\.mp4$/);
    assert.match(r[8], /^\d+\.\d\d$/);
    assert.match(r[9], /\+00:00$/);
  }
});

test('a trim saved in the preview dialog reaches the rendered video', async () => {
  await loadProject('trim', project('trim', [['A', [media.a]], ['B', [media.b]]]));
  // Load during the demo ends it.
  await waitFor(async () => !(await bodyText()).includes(BANNER), { what: 'the banner to go' });
  await waitFor(async () => (await onboardingFlags()).own_project_started, { what: 'own_project_started saved' });

  await click(await button('Preview a.mp4'));
  // A loaded clip carries no probe: the timeline waits for the video's own metadata.
  await element(`return document.querySelector('[data-testid=trim-handle-end]');`,
    'the timeline after the video metadata', [], 20000);
  await screenshot('page2-clip-preview');
  const bar = await js(`const r = document.querySelector('[data-testid=trim-bar]').getBoundingClientRect();
    const h = document.querySelector('[data-testid=trim-handle-end]').getBoundingClientRect();
    return { left: r.left, width: r.width, y: r.top + r.height / 2, handle: h.left + h.width / 2 };`);
  await drag({ x: bar.handle, y: bar.y }, { x: bar.left + bar.width * 0.5, y: bar.y });
  const end = await js(`return Number(document.querySelector('[data-testid=trim-handle-end]').getAttribute('aria-valuenow'));`);
  assert.ok(end > 1.5 && end < 2.5, `end handle near the middle (${end})`);
  await screenshot('page2-clip-preview-trimmed');
  await click(await button('Save Trim', '[role=dialog]'));
  await waitFor(async () => !(await dialogOpen()), { what: 'the preview to close' });

  await generate(/Generated 1 video\b/);
  const p = await probe(path.join(work, 'out-trim', 'ad_0001.mp4'));
  assert.ok(Math.abs(p.duration - (end + 2)) < 0.15, `trimmed a (${end} s) + b (2 s) gives ${p.duration} s`);
});

test('music with each behaviour and a poster reach the outputs', async () => {
  await click(await button('Settings', 'header'));
  await click(await button('Select background music', '[role=dialog]'));
  await answerFileDialog(media.music, { title: '^Open$', session: app.session });
  await waitText('[role=dialog]', /0:03 · pcm_s16le/, 'the music information line');
  await click(await button('Select thumbnail image', '[role=dialog]'));
  await answerFileDialog(media.poster, { title: '^Open$', session: app.session });
  await waitFor(() => js(`const img = document.querySelector('[role=dialog] img[alt=Thumbnail]');
    return !!img && img.complete && img.naturalWidth > 0;`), { what: 'the poster preview' });
  // Without the fade the end of a looped track stays loud, which tells it from silence.
  await click(await button('Fade out music at end (last 2 seconds)', '[role=dialog]'));
  await screenshot('page2-settings');
  await closeDialog();

  const out = path.join(work, 'out-trim', 'ad_0001.mp4');
  const cases = [
    ['Loop — repeat music to match video length', (p, tail) => Math.abs(p.duration - 4) < 0.2 && tail > -55],
    ['Play once — music stops, clip audio continues', (p, tail) => Math.abs(p.duration - 4) < 0.2 && tail < -70],
    // The render ends the sound with the shorter music and lets the picture run on.
    ['Trim — cut video to match music length', (p) => Math.abs(Number(p.audio.duration) - 3) < 0.2],
  ];
  for (const [label, holds] of cases) {
    await click(await button('Settings', 'header'));
    const radio = await button(label, '[role=dialog]');
    await click(radio);
    await waitFor(() => js(`return arguments[0].getAttribute('aria-checked') === 'true';`, { [ELEMENT]: radio }), {
      what: `${label} checked`,
    });
    await closeDialog();
    await generate(/Generated 1 video\b/);
    const p = await probe(out);
    const tail = p.duration > 3.3 ? await loudness(out, 3.2, 0.5) : null;
    assert.ok(p.poster, `${label}: the poster is attached`);
    assert.ok(p.audio, `${label}: the output has sound`);
    assert.ok(holds(p, tail), `${label}: ${p.duration} s, sound ${p.audio.duration} s, tail ${tail} dB`);
    await click(await button('Dismiss', 'footer'));
  }
});

test('a run with a missing clip opens the Generation Errors dialog', async () => {
  await loadProject('missing', project('missing', [['A', [media.a, path.join(work, 'gone.mp4')]], ['B', [media.b]]]));
  await generate(/Generated 1 video\b/);
  await waitFor(dialogOpen, { what: 'the Generation Errors dialog' });
  const text = await textOf('[role=dialog]');
  assert.match(text, /Generation Errors/);
  assert.match(text, /1 of 2 combination\(s\) failed\./);
  assert.match(text, /This usually means source clip files were moved or deleted from disk\./);
  assert.match(await textOf('footer'), /\(1 failed\)/);
  await screenshot('page2-generation-errors');
  await click(await button('OK', '[role=dialog]'));
  await waitFor(async () => !(await dialogOpen()), { what: 'the dialog to close' });
});

test('Cancel during a run returns to idle', async () => {
  const long = [media.long1, media.long2, media.long3];
  await loadProject('cancel', project('cancel', [['A', long], ['B', long]], { target_width: 1920, target_height: 1080 }));
  await click(await button('Generate', 'footer'));
  await waitFor(async () => /\d+\/9/.test((await textOf('footer')) ?? ''), { what: 'the run to start', ms: 60000 });
  await click(await button('Cancel', 'footer'));
  await button('Generate', 'footer');
  const bar = await textOf('footer');
  assert.doesNotMatch(bar, /Generated|\/9/, 'idle: only the count and Generate');
  assert.match(bar, /9 combinations/);
  // Renders cut short count as failures, which the report lists.
  await sleep(500);
  if (await dialogOpen()) {
    assert.match(await textOf('[role=dialog]'), /Generation cancelled/);
    await click(await button('OK', '[role=dialog]'));
  }
  const made = await readdir(path.join(work, 'out-cancel')).catch(() => []);
  assert.ok(made.length < 9, `cancelled before all nine (${made.length})`);
});
