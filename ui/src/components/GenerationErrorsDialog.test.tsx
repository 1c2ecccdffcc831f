import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { callsOf, installFakeBridge } from '../test/fakeBridge';
import type { CompletePayload } from '../types';
import { GenerationErrorsDialog } from './GenerationErrorsDialog';

const record = { filename: 'a.mp4', filepath: '/o/a.mp4', sections: [], total_duration_sec: 3, generated_at: null };
const FIXED = 'This usually means source clip files were moved or deleted from disk.';

function result(over: Partial<CompletePayload> = {}): CompletePayload {
  return { total_generated: 0, output_dir: '/o', cancelled: false, records: [], failed_count: 0, errors: [], ...over };
}

describe('GenerationErrorsDialog', () => {
  it.each([
    ['five records and two failures', result({ records: Array(5).fill(record), failed_count: 2, errors: ['e1', 'e2'] }), '2 of 7 combination(s) failed.'],
    ['no records and three failures', result({ failed_count: 3, errors: ['e1', 'e2', 'e3'] }), 'All 3 combination(s) failed to generate.'],
  ])('describes %s', (_name, res, description) => {
    render(<GenerationErrorsDialog open onOpenChange={() => {}} result={res} ffmpegVersion="6.1" />);
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('Generation Errors')).toBeInTheDocument();
    expect(within(dialog).getByText(description)).toBeInTheDocument();
    const list = within(dialog).getByTestId('generation-errors-list');
    expect(Array.from(list.children).map((c) => c.textContent)).toEqual(res.errors);
    expect(within(dialog).getByText(FIXED)).toBeInTheDocument();
  });

  it('keeps only the title, the fixed text and the footer once the result is cleared', () => {
    render(<GenerationErrorsDialog open onOpenChange={() => {}} result={null} ffmpegVersion="" />);
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).queryByText(/combination\(s\) failed/)).not.toBeInTheDocument();
    expect(within(dialog).queryByTestId('generation-errors-list')).not.toBeInTheDocument();
    expect(within(dialog).getByText(FIXED)).toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: 'Troubleshoot' })).toBeInTheDocument();
  });

  it('hands the report to the mail program and stays open; OK closes', async () => {
    const user = userEvent.setup();
    const fake = installFakeBridge({ 'plugin:shell|open': null });
    const onOpenChange = vi.fn();
    const res = result({ records: [record], failed_count: 1, errors: ['Failed to spawn ffmpeg: gone'] });
    render(<GenerationErrorsDialog open onOpenChange={onOpenChange} result={res} ffmpegVersion="6.1.1" />);

    await user.click(screen.getByRole('button', { name: 'Troubleshoot' }));
    const [{ path }] = callsOf(fake, 'plugin:shell|open') as Array<{ path: string }>;
    expect(path).toMatch(/^mailto:[^?]+\?subject=Montavo%20%E2%80%94%20Generation%20Error%20Report&body=/);
    const body = decodeURIComponent(path.slice(path.indexOf('&body=') + 6));
    expect(body).toContain('Failed: 1 of 2 combination(s)\n\nError details:\nFailed to spawn ffmpeg: gone\n');
    expect(body).toContain('App version: FFmpeg 6.1.1\n');
    expect(onOpenChange).not.toHaveBeenCalled();

    await user.click(screen.getByRole('button', { name: 'OK' }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });
});
