// The board in the real window: clips added through the native dialog, dragging, renaming,
// saving, loading and the planned CSV, checked on screen and on disk.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readFile, rm, writeFile, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { launchApp, waitFor, sleep } from './lib/app.mjs';
import { answerFileDialog } from './lib/dialog.mjs';
import { makeClip } from './lib/media.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

let app;
let work;
const clips = {};

before(async () => {
  work = await mkdtemp(path.join(os.tmpdir(), 'montavo-page-e2e-'));
  const media = path.join(work, 'media');
  await mkdir(media);
  for (const [name, seconds] of [['alpha', 2], ['beta', 1], ['gamma', 3], ['delta', 1]]) {
    clips[name] = await makeClip(path.join(media, `${name}.mp4`), { seconds, size: '320x180' });
  }
  // A returning user past the demo: the board starts empty and the Add Section hint is done.
  const dataHome = path.join(work, 'data');
  await mkdir(path.join(dataHome, 'com.halvorind.montavo'), { recursive: true });
  await writeFile(
    path.join(dataHome, 'com.halvorind.montavo', 'onboarding.json'),
    JSON.stringify({ demo_loaded: true, demo_generated: true, own_project_started: true, add_section_tooltip_shown: true }),
  );
  app = await launchApp({ env: { XDG_DATA_HOME: dataHome } });
});

after(async () => {
  await app?.close();
  if (work) await rm(work, { recursive: true, force: true });
});

// ---- page helpers ---------------------------------------------------------------------------

const js = (script, ...args) => app.session.execute(script, args);

/** The element a script returns, or a timeout. */
async function element(script, what, ...args) {
  const el = await waitFor(() => js(script, ...args), { what });
  return el[ELEMENT];
}

const button = (text, scope = 'document') =>
  element(
    `const scope = ${scope}; return [...scope.querySelectorAll('button')].find((b) =>
       b.textContent.trim() === arguments[0] || b.getAttribute('aria-label') === arguments[0]) || null;`,
    `button "${text}"`,
    text,
  );

const columnButton = (index, text) =>
  element(
    `const col = document.querySelectorAll('[data-testid=section-column]')[arguments[0]];
     return col && [...col.querySelectorAll('button')].find((b) =>
       b.textContent.trim() === arguments[1] || b.getAttribute('aria-label') === arguments[1]) || null;`,
    `"${text}" in column ${index}`,
    index,
    text,
  );

const click = async (el) => app.session.click(el);

/** What the board shows: per column its name, pill and cards. */
function board() {
  return js(`return [...document.querySelectorAll('[data-testid=section-column]')].map((col) => ({
    name: col.querySelector('span[title]')?.textContent ?? null,
    count: col.querySelector('[data-testid=clip-count]')?.textContent ?? null,
    clips: [...col.querySelectorAll('[data-testid=clip-card]')].map((card) => {
      const img = card.querySelector('img');
      return {
        name: card.querySelector('[title]').getAttribute('title'),
        duration: card.querySelector('[data-testid=duration-mark]')?.textContent ?? null,
        size: card.querySelector('.text-muted-foreground.truncate')?.textContent ?? null,
        thumbnail: img ? (img.complete && img.naturalWidth > 0 ? 'loaded' : 'broken') : 'placeholder',
      };
    }),
  }));`);
}

async function addClip(columnIndex, file) {
  const before = (await board())[columnIndex].clips.length;
  await click(await columnButton(columnIndex, 'Add Clips'));
  await answerFileDialog(file, { title: '^Open$', session: app.session });
  await waitFor(async () => (await board())[columnIndex].clips.length === before + 1, {
    ms: 60000,
    what: `${path.basename(file)} on the board`,
  });
}

async function typeInto(el, text) {
  await app.session.cmd('POST', `/element/${el}/clear`, {});
  await app.session.cmd('POST', `/element/${el}/value`, { text });
}

async function fileExists(file) {
  return stat(file).then(() => true, () => false);
}

// ---- the flow -------------------------------------------------------------------------------

test('clips added through the native dialog show thumbnails, durations and sizes', async () => {
  await click(await button('Add Section'));
  await click(await button('Add Section'));
  await addClip(0, clips.alpha);
  await addClip(0, clips.beta);
  await addClip(0, clips.gamma);
  await addClip(1, clips.delta);

  await waitFor(async () => (await board()).every((c) => c.clips.every((k) => k.thumbnail === 'loaded')), {
    what: 'thumbnails loaded through the local-file service',
  });
  const shown = await board();
  assert.deepEqual(shown.map((c) => [c.name, c.count]), [['Section 1', '3'], ['Section 2', '1']]);
  assert.deepEqual(
    shown[0].clips.map((k) => [k.name, k.duration, k.size]),
    [
      ['alpha.mp4', '0:02', '320x180 · h264'],
      ['beta.mp4', '0:01', '320x180 · h264'],
      ['gamma.mp4', '0:03', '320x180 · h264'],
    ],
  );
  // The first clip of an empty project sets the output size; Export CSV appears with combinations.
  assert.ok(await js(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Export CSV');`));
  await app.screenshot('page-board-with-clips');
});

/**
 * Presses the pointer on a handle and moves it in small steps until the dragged item's centre
 * lies on the target's centre (the board drops on the closest centre), then releases.
 */
async function drag(handleScript, itemScript, targetScript, what) {
  const handle = await element(handleScript, `${what}: the handle`);
  const item = await element(itemScript, `${what}: the dragged item`);
  const target = await element(targetScript, `${what}: the target`);
  const [h, c, t] = await js(
    `return [...arguments].map((el) => { const r = el.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });`,
    { [ELEMENT]: handle },
    { [ELEMENT]: item },
    { [ELEMENT]: target },
  );
  const a = h;
  const b = [h[0] + t[0] - c[0], h[1] + t[1] - c[1]];
  const moves = [];
  for (let i = 1; i <= 12; i++) {
    moves.push({
      type: 'pointerMove',
      duration: 30,
      x: Math.round(a[0] + ((b[0] - a[0]) * i) / 12),
      y: Math.round(a[1] + ((b[1] - a[1]) * i) / 12),
    });
  }
  await app.session.cmd('POST', '/actions', {
    actions: [{
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, x: Math.round(a[0]), y: Math.round(a[1]) },
        { type: 'pointerDown', button: 0 },
        ...moves,
        { type: 'pause', duration: 150 },
        { type: 'pointerUp', button: 0 },
      ],
    }],
  });
  await app.session.cmd('DELETE', '/actions');
  await settled();
}

/**
 * Waits until the board has stopped moving: after a drop the items slide to their places, and a
 * click aimed at an item mid-slide can land beside it.
 */
async function settled() {
  await waitFor(
    () => app.session.executeAsync(
      `const done = arguments[0];
       const items = () => [...document.querySelectorAll('[data-testid=section-column], [data-testid=clip-card]')];
       const boxes = () => items().map((el) => { const r = el.getBoundingClientRect(); return [r.x, r.y, r.width, r.height].join(); }).join('|');
       const before = boxes();
       requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() =>
         done(before === boxes() && items().every((el) => !el.style.transform)), 100)));`,
      [],
    ),
    { what: 'the board to settle' },
  );
}

const clipHandle = (name) => `return document.querySelector('[aria-label="Drag ${name}"]');`;
const clipCard = (name) => `return document.querySelector('[aria-label="Drag ${name}"]')?.closest('[data-testid=clip-card]') ?? null;`;
const sectionHandle = (index) =>
  `return document.querySelectorAll('[data-testid=section-column]')[${index}]?.querySelector('[aria-label^="Drag section"]') ?? null;`;
const sectionColumn = (index) => `return document.querySelectorAll('[data-testid=section-column]')[${index}] ?? null;`;
const clipOrder = async () => (await board()).map((c) => c.clips.map((k) => k.name).join());

test('dragging by the handles moves clips within their column and sections along the board', async () => {
  await drag(clipHandle('alpha.mp4'), clipCard('alpha.mp4'), clipCard('gamma.mp4'), 'alpha onto gamma');
  await waitFor(async () => (await clipOrder())[0] === 'beta.mp4,gamma.mp4,alpha.mp4', { what: 'alpha.mp4 moved to the end' });
  await app.screenshot('page-board-after-drag');

  // Clips never change columns.
  await drag(clipHandle('delta.mp4'), clipCard('delta.mp4'), clipCard('beta.mp4'), 'delta onto beta');
  assert.deepEqual(await clipOrder(), ['beta.mp4,gamma.mp4,alpha.mp4', 'delta.mp4']);

  await drag(sectionHandle(1), sectionColumn(1), sectionColumn(0), 'second section onto the first');
  await waitFor(async () => (await board()).map((c) => c.name).join() === 'Section 2,Section 1', { what: 'sections swapped' });
  await drag(sectionHandle(1), sectionColumn(1), sectionColumn(0), 'and back');
  await waitFor(async () => (await board()).map((c) => c.name).join() === 'Section 1,Section 2', { what: 'sections back' });
});

test('a click on a thumbnail opens the preview and starts no drag', async () => {
  const thumb = await element(`return document.querySelector('[aria-label="Preview beta.mp4"]');`, 'the thumbnail of beta.mp4');
  await click(thumb);
  await waitFor(() => js(`return !!document.querySelector('[role=dialog]');`), { what: 'the preview dialog' });
  await click(await element(`return document.querySelector('[role=dialog] button[aria-label=Close]');`, 'the Close control'));
  await waitFor(() => js(`return !document.querySelector('[role=dialog]');`), { what: 'the dialog closed' });
  assert.equal((await clipOrder())[0], 'beta.mp4,gamma.mp4,alpha.mp4');
});

test('renaming a section and the project', async () => {
  await click(await columnButton(0, 'Rename section'));
  const field = await element(`return document.querySelector('input[aria-label="Section name"]');`, 'the name field');
  await typeInto(field, '  Hook  \uE007');
  await click(await columnButton(1, 'Rename section'));
  const second = await element(`return document.querySelector('input[aria-label="Section name"]');`, 'the name field');
  await typeInto(second, 'CTA\uE007');
  await waitFor(async () => (await board()).map((c) => c.name).join() === 'Hook,CTA', { what: 'the new names' });

  await click(await button('Untitled Project'));
  const name = await element(`return document.querySelector('input[aria-label="Project name"]');`, 'the project name field');
  await typeInto(name, 'Spring Ads\uE007');
  await button('Spring Ads');
});

let projectFile;
test('Save writes the project file through the native save dialog', async () => {
  projectFile = path.join(work, 'spring.vcproj');
  await click(await button('Save'));
  await answerFileDialog(projectFile, { title: '^Save$', session: app.session });
  await waitFor(() => fileExists(projectFile), { what: 'the project file' });
  const text = await readFile(projectFile, 'utf8');
  const project = JSON.parse(text);
  assert.equal(project.name, 'Spring Ads');
  assert.deepEqual(project.sections.map((s) => s.name), ['Hook', 'CTA']);
  assert.match(project.sections[0].id, /^section_\d+_\d+$/);
  assert.deepEqual(project.sections[0].clips, [
    { path: clips.beta, display_name: 'beta.mp4', trim_start_secs: null, trim_end_secs: null },
    { path: clips.gamma, display_name: 'gamma.mp4', trim_start_secs: null, trim_end_secs: null },
    { path: clips.alpha, display_name: 'alpha.mp4', trim_start_secs: null, trim_end_secs: null },
  ]);
  assert.deepEqual([project.settings.target_width, project.settings.target_height], [320, 180]);
  assert.equal(text.split('\n')[1], '  "name": "Spring Ads",');
});

test('Load brings the saved project back in place of the board', async () => {
  await click(await columnButton(1, 'Delete section'));
  await click(await button('Spring Ads'));
  await typeInto(await element(`return document.querySelector('input[aria-label="Project name"]');`, 'name field'), 'Scratch\uE007');
  await waitFor(async () => (await board()).length === 1, { what: 'the second column gone' });

  await click(await button('Load'));
  await answerFileDialog(projectFile, { title: '^Open$', session: app.session });
  await button('Spring Ads');
  const shown = await board();
  assert.deepEqual(shown.map((c) => [c.name, c.count]), [['Hook', '3'], ['CTA', '1']]);
  // Loaded clips are not probed again: placeholder, no duration, no size.
  assert.deepEqual(shown[0].clips.map((k) => [k.name, k.thumbnail, k.duration, k.size]), [
    ['beta.mp4', 'placeholder', null, null],
    ['gamma.mp4', 'placeholder', null, null],
    ['alpha.mp4', 'placeholder', null, null],
  ]);
  await app.screenshot('page-board-loaded');
});

test('Export CSV writes the planned records', async () => {
  const csv = path.join(work, 'plan.csv');
  await click(await button('Export CSV'));
  await answerFileDialog(csv, { title: '^Save$', session: app.session });
  await waitFor(() => fileExists(csv), { what: 'the CSV file' });
  await sleep(100);
  const lines = (await readFile(csv, 'utf8')).split('\n');
  assert.deepEqual(lines, [
    'filename,filepath,Hook_clip,Hook_path,CTA_clip,CTA_path,total_duration_sec,generated_at,notes',
    `ad_0001.mp4,ad_0001.mp4,beta.mp4,${clips.beta},delta.mp4,${clips.delta},,,`,
    `ad_0002.mp4,ad_0002.mp4,gamma.mp4,${clips.gamma},delta.mp4,${clips.delta},,,`,
    `ad_0003.mp4,ad_0003.mp4,alpha.mp4,${clips.alpha},delta.mp4,${clips.delta},,,`,
    '',
  ]);
});
