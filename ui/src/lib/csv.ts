import { commands, errorText, saveDialog } from './bridge';
import type { CombinationRecord } from '../types';

export const CSV_FILTER = { name: 'CSV', extensions: ['csv'] };

/**
 * The page's one way to write records as CSV: asks where, then hands the records to the back
 * end unchanged. Cancelling does nothing; a refusal only reaches the console.
 */
export async function exportRecordsCsv(records: CombinationRecord[], projectName: string): Promise<void> {
  if (records.length === 0) return;
  let path: string | null;
  try {
    path = await saveDialog({ filters: [CSV_FILTER], defaultPath: `${projectName}_manifest.csv` });
  } catch (e) {
    console.error('Failed to export CSV:', errorText(e));
    return;
  }
  if (!path) return;
  try {
    await commands.exportCsv(records, path);
  } catch (e) {
    console.error('Failed to export CSV:', errorText(e));
  }
}
