import { useCallback, useEffect, useState } from 'react';
import { COMPLETE_EVENT, PROGRESS_EVENT, commands, errorText, listen } from '../lib/bridge';
import { buildGenerateConfig, buildPreGenerationRecords } from '../lib/combinations';
import type { CompletePayload, GenerationStatus, ProgressPayload, ProjectSettings, SectionEntry } from '../types';

/** The error text of a run that rendered nothing: "All N combination(s) failed. " + the first error. */
export function allFailedText(result: CompletePayload): string {
  return `All ${result.failed_count} combination(s) failed. ${result.errors[0] ?? ''}`;
}

export function useGeneration() {
  const [status, setStatus] = useState<GenerationStatus>('idle');
  const [progress, setProgress] = useState<ProgressPayload | null>(null);
  const [result, setResult] = useState<CompletePayload | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let ended = false;
    const unlisteners: Array<() => void> = [];
    // A subscription confirmed after the page shell went away is ended at once.
    const keep = (unlisten: () => void) => {
      if (ended) unlisten();
      else unlisteners.push(unlisten);
    };
    const failed = (e: unknown) => console.error('Failed to listen for generation events:', errorText(e));

    listen<ProgressPayload>(PROGRESS_EVENT, (e) => setProgress(e.payload)).then(keep, failed);
    listen<CompletePayload>(COMPLETE_EVENT, (e) => {
      const payload = e.payload;
      setResult(payload);
      if (payload.cancelled) {
        setStatus('idle');
      } else if (payload.records.length === 0 && payload.failed_count > 0) {
        setError(allFailedText(payload));
        setStatus('error');
      } else {
        setStatus('complete');
      }
    }).then(keep, failed);

    return () => {
      ended = true;
      unlisteners.splice(0).forEach((u) => u());
    };
  }, []);

  const generate = useCallback(async (sections: SectionEntry[], settings: ProjectSettings) => {
    setStatus('generating');
    setProgress(null);
    setResult(null);
    setError(null);
    try {
      // The answer repeats the completion event's payload, which is what the hook follows.
      await commands.generateCombinations(buildGenerateConfig(sections, settings));
    } catch (e) {
      setError(errorText(e));
      setStatus('error');
    }
  }, []);

  const cancel = useCallback(async () => {
    try {
      await commands.cancelGeneration();
    } catch (e) {
      console.error('Failed to cancel:', errorText(e));
    }
  }, []);

  const reset = useCallback(() => {
    setStatus('idle');
    setProgress(null);
    setResult(null);
    setError(null);
  }, []);

  return { status, progress, result, error, generate, cancel, reset, buildPreGenerationRecords };
}

export type GenerationModel = ReturnType<typeof useGeneration>;
