import { beforeEach, describe, expect, it, vi } from 'vitest';
import { callsOf, installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import type { CombinationRecord } from '../types';
import { exportRecordsCsv } from './csv';

const records: CombinationRecord[] = [
  {
    filename: 'ad_0001.mp4',
    filepath: '/out/ad_0001.mp4',
    sections: [{ section_name: 'Hook', clip_display_name: 'a.mp4', clip_path: '/c/a.mp4' }],
    total_duration_sec: 12.5,
    generated_at: '2026-01-01T00:00:00+00:00',
  },
];

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge({ 'plugin:dialog|save': '/home/u/out.csv', export_csv: null });
});

describe('exportRecordsCsv', () => {
  it('asks for a CSV path named after the project and sends the records unchanged', async () => {
    await exportRecordsCsv(records, 'Untitled Project');
    expect(callsOf(fake, 'plugin:dialog|save')).toEqual([
      { options: { filters: [{ name: 'CSV', extensions: ['csv'] }], defaultPath: 'Untitled Project_manifest.csv' } },
    ]);
    expect(callsOf(fake, 'export_csv')).toEqual([{ records, outputPath: '/home/u/out.csv' }]);
  });

  it('does nothing when the dialog is cancelled or there are no records', async () => {
    fake.on('plugin:dialog|save', null);
    await exportRecordsCsv(records, 'P');
    await exportRecordsCsv([], 'P');
    expect(callsOf(fake, 'plugin:dialog|save')).toHaveLength(1);
    expect(callsOf(fake, 'export_csv')).toEqual([]);
  });

  it('writes a refusal to the console only', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    fake.on('export_csv', () => {
      throw 'Failed to create CSV file: No such file or directory';
    });
    await expect(exportRecordsCsv(records, 'P')).resolves.toBeUndefined();
    expect(log).toHaveBeenCalledWith('Failed to export CSV:', 'Failed to create CSV file: No such file or directory');
  });
});
