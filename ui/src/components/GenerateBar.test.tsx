import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { callsOf, installFakeBridge } from '../test/fakeBridge';
import type { CompletePayload } from '../types';
import { GenerateBar, type GenerateBarProps } from './GenerateBar';

const record = { filename: 'a.mp4', filepath: '/o/a.mp4', sections: [], total_duration_sec: 3, generated_at: null };

function result(over: Partial<CompletePayload> = {}): CompletePayload {
  return { total_generated: 0, output_dir: '/o', cancelled: false, records: [], failed_count: 0, errors: [], ...over };
}

function renderBar(over: Partial<GenerateBarProps> = {}) {
  const props: GenerateBarProps = {
    combinationCount: 12,
    status: 'idle',
    progress: null,
    result: null,
    error: null,
    canGenerate: true,
    onGenerate: vi.fn(),
    onCancel: vi.fn(),
    onReset: vi.fn(),
    onExportCsv: vi.fn(),
    ...over,
  };
  render(<GenerateBar {...props} />);
  return props;
}

describe('GenerateBar', () => {
  it.each([
    [1, '1 combination'],
    [12, '12 combinations'],
    [0, 'Add clips to all sections to generate'],
  ])('a count of %s reads %j', (count, text) => {
    renderBar({ combinationCount: count });
    expect(screen.getByTestId('combination-count')).toHaveTextContent(text);
  });

  it.each([
    ['idle', { status: 'idle' }, { generate: true, cancel: false, progress: null, result: null, error: null }],
    [
      'the first progress event',
      { status: 'generating', progress: { current: 0, total: 12, current_file: '' } },
      { generate: false, cancel: true, progress: '0/12', result: null, error: null },
    ],
    [
      'a progress event outside a run',
      { status: 'complete', progress: { current: 3, total: 12, current_file: 'x' }, result: result({ total_generated: 1, records: [record] }) },
      { generate: true, cancel: false, progress: null, result: 'Generated 1 video', error: null },
    ],
    [
      'a run with failures',
      { status: 'complete', result: result({ total_generated: 5, failed_count: 2, records: Array(5).fill(record) }) },
      { generate: true, cancel: false, progress: null, result: 'Generated 5 videos(2 failed)', error: null },
    ],
    [
      'a run that failed',
      { status: 'error', error: 'All 3 combination(s) failed. boom' },
      { generate: true, cancel: false, progress: null, result: null, error: 'All 3 combination(s) failed. boom' },
    ],
    ['a cancelled run', { status: 'idle', result: result({ cancelled: true, failed_count: 2 }) }, { generate: true, cancel: false, progress: null, result: null, error: null }],
  ] as const)('%s', (_name, over, want) => {
    renderBar(over as Partial<GenerateBarProps>);
    expect(!!screen.queryByRole('button', { name: 'Generate' })).toBe(want.generate);
    expect(!!screen.queryByRole('button', { name: 'Cancel' })).toBe(want.cancel);
    const text = (id: string) => screen.queryByTestId(id)?.textContent ?? null;
    expect(text('generation-progress')).toBe(want.progress);
    expect(text('generation-result')?.replace(/Open Folder.*/, '') ?? null).toBe(want.result);
    expect(text('generation-error')?.replace(/Dismiss$/, '') ?? null).toBe(want.error);
  });

  it('fills the progress bar to current / total', () => {
    renderBar({ status: 'generating', progress: { current: 3, total: 12, current_file: 'a.mp4' } });
    expect(screen.getByRole('progressbar')).toHaveAttribute('aria-valuenow', '25');
  });

  it('disables Generate unless it can generate, and wires Cancel and Dismiss', async () => {
    const user = userEvent.setup();
    renderBar({ canGenerate: false });
    expect(screen.getByRole('button', { name: 'Generate' })).toBeDisabled();

    const running = renderBar({ status: 'generating', progress: null });
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(running.onCancel).toHaveBeenCalledTimes(1);

    const failed = renderBar({ status: 'error', error: 'Failed to create output directory: denied' });
    await user.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(failed.onReset).toHaveBeenCalledTimes(1);
  });

  it('opens the output folder and reports a refusal only to the console', async () => {
    const user = userEvent.setup();
    const fake = installFakeBridge({ open_in_finder: null });
    const props = renderBar({ status: 'complete', result: result({ total_generated: 1, records: [record], output_dir: '/out dir' }) });
    await user.click(screen.getByRole('button', { name: 'Open Folder' }));
    expect(callsOf(fake, 'open_in_finder')).toEqual([{ path: '/out dir' }]);

    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    fake.on('open_in_finder', () => {
      throw 'Failed to open folder: no handler';
    });
    await user.click(screen.getByRole('button', { name: 'Open Folder' }));
    await waitFor(() => expect(log).toHaveBeenCalledWith('Failed to open folder:', 'Failed to open folder: no handler'));

    await user.click(screen.getByRole('button', { name: 'Export CSV' }));
    expect(props.onExportCsv).toHaveBeenCalledTimes(1);
  });
});
