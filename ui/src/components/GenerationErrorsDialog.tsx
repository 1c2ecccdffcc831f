import { Mail, TriangleAlert } from 'lucide-react';
import { openTroubleshootMail } from '../lib/troubleshoot';
import type { CompletePayload } from '../types';
import { Button } from './ui/Button';
import { Modal } from './ui/Modal';

export interface GenerationErrorsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  result: CompletePayload | null;
  ffmpegVersion: string;
}

export function failureDescription(result: CompletePayload): string {
  const failed = result.failed_count;
  return result.records.length > 0
    ? `${failed} of ${failed + result.records.length} combination(s) failed.`
    : `All ${failed} combination(s) failed to generate.`;
}

export function GenerationErrorsDialog({ open, onOpenChange, result, ffmpegVersion }: GenerationErrorsDialogProps) {
  const errors = result?.errors ?? [];
  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      className="max-w-lg"
      titleClassName="text-destructive"
      title={
        <>
          <TriangleAlert className="h-5 w-5" aria-hidden />
          Generation Errors
        </>
      }
      description={result && result.failed_count > 0 ? failureDescription(result) : undefined}
      footer={
        <>
          {/* The system's mail handler takes it from here; a refusal is not handled. */}
          <Button variant="outline" onClick={() => void openTroubleshootMail(result, ffmpegVersion)}>
            <Mail className="h-4 w-4" />
            Troubleshoot
          </Button>
          <Button variant="primary" onClick={() => onOpenChange(false)}>
            OK
          </Button>
        </>
      }
    >
      {errors.length > 0 && (
        <div className="max-h-60 space-y-2 overflow-y-auto pr-1" data-testid="generation-errors-list">
          {errors.map((text, i) => (
            <div
              key={i}
              className="whitespace-pre-wrap break-all rounded-md border border-border bg-background/60 p-2 font-mono text-xs text-muted-foreground"
            >
              {text}
            </div>
          ))}
        </div>
      )}
      <p className="text-sm text-muted-foreground">This usually means source clip files were moved or deleted from disk.</p>
    </Modal>
  );
}
