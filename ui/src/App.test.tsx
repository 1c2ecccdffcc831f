import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, expect, test, vi } from 'vitest';
import App from './App';
import { callsOf, installFakeBridge, type FakeBridge } from './test/fakeBridge';

let fake: FakeBridge;
beforeEach(() => {
  // A returning user past the demo: nothing loads by itself.
  fake = installFakeBridge({
    get_ffmpeg_version: '6.1.1',
    read_onboarding_state: { demo_loaded: true, demo_generated: true, own_project_started: true, add_section_tooltip_shown: true },
    save_onboarding_state: null,
    get_clip_info: ({ path }: Record<string, unknown>) => ({
      path, duration_secs: 2.5, width: 640, height: 360, fps: 30, codec: 'h264', has_audio: false,
    }),
    generate_thumbnail: ({ outputPath }: Record<string, unknown>) => outputPath,
    export_csv: null,
  });
});

async function addSectionWith(files: string[]) {
  await userEvent.click(screen.getByRole('button', { name: 'Add Section' }));
  fake.on('plugin:dialog|open', files);
  const columns = screen.getAllByTestId('section-column');
  await userEvent.click(within(columns.at(-1)!).getByRole('button', { name: 'Add Clips' }));
  await waitFor(() => expect(within(columns.at(-1)!).getAllByTestId('clip-card')).toHaveLength(files.length));
}

test('starts with an empty board, the ffmpeg mark and no Export CSV', async () => {
  render(<App />);
  expect(screen.getByRole('button', { name: 'Untitled Project' })).toBeInTheDocument();
  expect(await screen.findByTestId('ffmpeg-badge')).toBeInTheDocument();
  expect(screen.queryAllByTestId('section-column')).toEqual([]);
  expect(screen.queryByRole('button', { name: 'Export CSV' })).toBeNull();
});

test('the planned CSV holds one record per combination, first clips first', async () => {
  render(<App />);
  await addSectionWith(['/v/h1.mp4', '/v/h2.mp4']);
  await addSectionWith(['/v/b1.mp4', '/v/b2.mp4']);
  fake.on('plugin:dialog|save', '/home/u/plan.csv');
  await userEvent.click(screen.getByRole('button', { name: 'Export CSV' }));
  await waitFor(() => expect(callsOf(fake, 'export_csv')).toHaveLength(1));
  expect(callsOf(fake, 'plugin:dialog|save')[0]).toEqual({
    options: { filters: [{ name: 'CSV', extensions: ['csv'] }], defaultPath: 'Untitled Project_manifest.csv' },
  });
  const [{ records, outputPath }] = callsOf(fake, 'export_csv') as Array<{ records: any[]; outputPath: string }>;
  expect(outputPath).toBe('/home/u/plan.csv');
  expect(records.map((r) => r.filepath)).toEqual(['ad_0001.mp4', 'ad_0002.mp4', 'ad_0003.mp4', 'ad_0004.mp4']);
  expect(records[0].sections.map((p: any) => p.clip_display_name)).toEqual(['h1.mp4', 'b1.mp4']);
});

test('a new result that counts failures opens the Generation Errors dialog once', async () => {
  render(<App />);
  await waitFor(() => expect(fake.listeners()).toContain('generation-complete'));
  const payload = { total_generated: 0, output_dir: '/out', cancelled: true, records: [], failed_count: 2, errors: ['a', 'b'] };
  act(() => fake.emit('generation-complete', payload));
  const dialog = await screen.findByRole('dialog');
  expect(dialog).toHaveTextContent('Generation Errors');
  await userEvent.keyboard('{Escape}');
  expect(screen.queryByRole('dialog')).toBeNull();
  // Delivering the very same result again is not a new result.
  act(() => fake.emit('generation-complete', payload));
  expect(screen.queryByRole('dialog')).toBeNull();
});

test('a probed first clip sets the target size; the loaded project replaces the board', async () => {
  render(<App />);
  await addSectionWith(['/v/a.mp4']);
  expect(screen.getByText('640x360 · h264')).toBeInTheDocument();
  fake.on('plugin:dialog|open', '/home/u/p.vcproj');
  fake.on('load_project', {
    name: 'Loaded',
    sections: [{ id: 'section_1_9', name: 'Intro', clips: [{ path: '/v/z.mp4', display_name: 'z.mp4', trim_start_secs: null, trim_end_secs: null }] }],
    settings: { output_dir: '', naming_pattern: 'ad_{index}.mp4', target_width: 640, target_height: 360 },
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  await userEvent.click(screen.getByRole('button', { name: 'Load' }));
  expect(await screen.findByRole('button', { name: 'Loaded' })).toBeInTheDocument();
  const [column] = screen.getAllByTestId('section-column');
  expect(column).toHaveTextContent('Intro');
  expect(within(column).getByTestId('clip-placeholder')).toBeInTheDocument();
  expect(within(column).queryByTestId('duration-mark')).toBeNull();
});

test.each([
  ['Save', 'plugin:dialog|save', 'save_project', 'Failed to write project file: Permission denied (os error 13)', 'Could not save the project'],
  ['Load', 'plugin:dialog|open', 'load_project', 'Failed to parse project file: expected value at line 1 column 1', 'Could not open the project'],
])('a refused %s is shown to the user, the board stays', async (button, dialog, command, text, title) => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  render(<App />);
  await addSectionWith(['/v/a.mp4']);
  fake.on(dialog, '/home/u/p.vcproj');
  fake.on(command, () => {
    throw text;
  });
  await userEvent.click(screen.getByRole('button', { name: button }));
  const shown = await screen.findByRole('dialog', { name: title });
  expect(shown).toHaveTextContent(text);
  await userEvent.click(within(shown).getByRole('button', { name: 'OK' }));
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(screen.getAllByTestId('clip-card')).toHaveLength(1);
});
