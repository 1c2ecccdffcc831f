// The generate bar as the page shell wires it: Generate, its enabling rule and the result's CSV.
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, expect, test } from 'vitest';
import App from '../App';
import { defaultProjectSettings } from '../types';
import { callsOf, installFakeBridge, type FakeBridge } from '../test/fakeBridge';

let fake: FakeBridge;

const project = (settings: Record<string, unknown>) => ({
  name: 'Spring',
  sections: [{ id: 'section_1', name: 'Hook', clips: [{ path: '/v/a.mp4', display_name: 'a.mp4', trim_start_secs: null, trim_end_secs: null }] }],
  settings: { ...defaultProjectSettings, ...settings },
});

async function renderWith(settings: Record<string, unknown>) {
  fake.on('load_project', project(settings));
  render(<App />);
  await userEvent.click(screen.getByRole('button', { name: /Load/ }));
  await screen.findByText('Spring');
}

beforeEach(() => {
  fake = installFakeBridge({
    get_ffmpeg_version: '6.1.1',
    read_onboarding_state: { demo_loaded: true, demo_generated: true, own_project_started: true, add_section_tooltip_shown: true },
    'plugin:dialog|open': '/p/spring.vcproj',
    'plugin:dialog|save': '/p/out.csv',
    generate_combinations: null,
    export_csv: null,
  });
});

test('without an output folder Generate opens the Settings dialog and starts nothing', async () => {
  await renderWith({});
  await userEvent.click(screen.getByRole('button', { name: 'Generate' }));
  expect(await screen.findByRole('dialog', { name: 'Settings' })).toBeInTheDocument();
  expect(callsOf(fake, 'generate_combinations')).toEqual([]);
});

test.each([
  ['template', 'my_ad.mp4'],
  ['named', 'my_ad.mp4'],
])('a stored pattern without {index} disables Generate in the %s mode', async (mode, pattern) => {
  await renderWith({ output_dir: '/out', naming_mode: mode, naming_pattern: pattern });
  expect(screen.getByRole('button', { name: 'Generate' })).toBeDisabled();
});

test("the result's Export CSV writes the run's records, and does nothing for a run without records", async () => {
  const user = userEvent.setup();
  await renderWith({ output_dir: '/out' });
  await user.click(screen.getByRole('button', { name: 'Generate' }));
  expect(callsOf(fake, 'generate_combinations')).toHaveLength(1);
  const record = {
    filename: 'ad_0001.mp4',
    filepath: '/out/ad_0001.mp4',
    sections: [{ section_name: 'Hook', clip_display_name: 'a.mp4', clip_path: '/v/a.mp4' }],
    total_duration_sec: 2,
    generated_at: '2026-12-17T06:00:00.123+00:00',
  };
  const payload = { total_generated: 1, output_dir: '/out', cancelled: false, records: [record], failed_count: 0, errors: [] };
  act(() => fake.emit('generation-complete', payload));
  const bar = screen.getByTestId('generation-result');
  await user.click(within(bar).getByRole('button', { name: 'Export CSV' }));
  await waitFor(() => expect(callsOf(fake, 'export_csv')).toEqual([{ records: [record], outputPath: '/p/out.csv' }]));
  expect(callsOf(fake, 'plugin:dialog|save')[0]).toMatchObject({ options: { defaultPath: 'Spring_manifest.csv' } });

  act(() => fake.emit('generation-complete', { ...payload, total_generated: 0, records: [], failed_count: 0 }));
  await user.click(within(screen.getByTestId('generation-result')).getByRole('button', { name: 'Export CSV' }));
  expect(callsOf(fake, 'plugin:dialog|save')).toHaveLength(1);
});
