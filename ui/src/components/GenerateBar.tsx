import { FileSpreadsheet, FolderOpen, Play, Square } from 'lucide-react';
import { commands, errorText } from '../lib/bridge';
import type { CompletePayload, GenerationStatus, ProgressPayload } from '../types';
import { Button } from './ui/Button';

export interface GenerateBarProps {
  combinationCount: number;
  status: GenerationStatus;
  progress: ProgressPayload | null;
  result: CompletePayload | null;
  error: string | null;
  canGenerate: boolean;
  onGenerate: () => void;
  onCancel: () => void;
  onReset: () => void;
  onExportCsv: () => void;
}

function plural(n: number, word: string): string {
  return n === 1 ? word : `${word}s`;
}

function openFolder(path: string) {
  if (path === '') return;
  commands.openInFinder(path).catch((e) => console.error('Failed to open folder:', errorText(e)));
}

export function GenerateBar({
  combinationCount,
  status,
  progress,
  result,
  error,
  canGenerate,
  onGenerate,
  onCancel,
  onReset,
  onExportCsv,
}: GenerateBarProps) {
  const generating = status === 'generating';
  const percent = progress && progress.total > 0 ? (progress.current / progress.total) * 100 : 0;

  return (
    <footer className="flex shrink-0 items-center justify-between gap-4 border-t border-border bg-card px-4 py-3">
      <div className="flex min-w-0 items-center gap-4 text-sm">
        {combinationCount > 0 ? (
          <span className="shrink-0 text-muted-foreground" data-testid="combination-count">
            <strong className="font-semibold text-foreground">{combinationCount}</strong>{' '}
            {plural(combinationCount, 'combination')}
          </span>
        ) : (
          <span className="shrink-0 text-muted-foreground" data-testid="combination-count">
            Add clips to all sections to generate
          </span>
        )}

        {generating && progress && (
          <div className="flex items-center gap-2" data-testid="generation-progress">
            <div
              role="progressbar"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={Math.round(percent)}
              className="h-2 w-48 overflow-hidden rounded-full bg-muted"
            >
              <div className="h-full bg-accent transition-[width]" style={{ width: `${percent}%` }} />
            </div>
            <span className="tabular-nums text-muted-foreground">
              {progress.current}/{progress.total}
            </span>
          </div>
        )}

        {status === 'complete' && result && (
          <div className="flex min-w-0 items-center gap-2" data-testid="generation-result">
            <span className="text-green-500">
              Generated {result.total_generated} {plural(result.total_generated, 'video')}
            </span>
            {result.failed_count > 0 && <span className="text-yellow-500">({result.failed_count} failed)</span>}
            <Button size="sm" onClick={() => openFolder(result.output_dir)}>
              <FolderOpen className="h-3.5 w-3.5" />
              Open Folder
            </Button>
            <Button size="sm" onClick={onExportCsv}>
              <FileSpreadsheet className="h-3.5 w-3.5" />
              Export CSV
            </Button>
            <Button size="sm" onClick={onReset}>
              Dismiss
            </Button>
          </div>
        )}

        {status === 'error' && error && (
          <div className="flex min-w-0 items-center gap-2" data-testid="generation-error">
            <span className="max-w-md truncate text-destructive" title={error}>
              {error}
            </span>
            <Button size="sm" onClick={onReset}>
              Dismiss
            </Button>
          </div>
        )}
      </div>

      {generating ? (
        <Button variant="destructive" onClick={onCancel}>
          <Square className="h-4 w-4" />
          Cancel
        </Button>
      ) : (
        <Button variant="primary" onClick={onGenerate} disabled={!canGenerate}>
          <Play className="h-4 w-4" />
          Generate
        </Button>
      )}
    </footer>
  );
}
