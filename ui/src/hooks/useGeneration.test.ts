import { act, renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { callsOf, installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import type { CombinationRecord, CompletePayload, SectionEntry } from '../types';
import { defaultProjectSettings } from '../types';
import { useGeneration } from './useGeneration';

const record = (n: number): CombinationRecord => ({
  filename: `ad_000${n}.mp4`, filepath: `/out/ad_000${n}.mp4`, sections: [], total_duration_sec: 2, generated_at: '2026-01-01T00:00:00+00:00',
});
const complete = (over: Partial<CompletePayload>): CompletePayload => ({
  total_generated: 0, output_dir: '/out', cancelled: false, records: [], failed_count: 0, errors: [], ...over,
});
const sections: SectionEntry[] = [{ id: 'section_1', name: 'A', clips: [{ id: 'clip_1', path: '/m/a.mp4', display_name: 'a.mp4' }] }];
const settings = { ...defaultProjectSettings, output_dir: '/out' };

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge({ generate_combinations: new Promise(() => {}), cancel_generation: null });
});

async function setup() {
  const hook = renderHook(() => useGeneration());
  await waitFor(() => expect(fake.listeners().sort()).toEqual(['generation-complete', 'generation-progress']));
  return hook;
}

async function startRun(result: Awaited<ReturnType<typeof setup>>['result']) {
  await act(async () => {
    void result.current.generate(sections, settings);
  });
}

test('generate clears the last run and sends the config', async () => {
  const { result } = await setup();
  act(() => fake.emit('generation-complete', complete({ records: [record(1)], total_generated: 1 })));
  expect(result.current.status).toBe('complete');
  await startRun(result);
  expect(result.current).toMatchObject({ status: 'generating', progress: null, result: null, error: null });
  const [args] = callsOf(fake, 'generate_combinations');
  expect(args.config).toMatchObject({ output_dir: '/out', naming_pattern: 'ad_{index}.mp4' });
});

test('a refused run ends in the error state with the refusal', async () => {
  fake.on('generate_combinations', () => {
    throw 'Failed to create output directory: Permission denied (os error 13)';
  });
  const { result } = await setup();
  await act(() => result.current.generate(sections, settings));
  expect(result.current).toMatchObject({
    status: 'error', error: 'Failed to create output directory: Permission denied (os error 13)', progress: null, result: null,
  });
});

test('progress events replace progress whatever the status', async () => {
  const { result } = await setup();
  act(() => fake.emit('generation-progress', { current: 3, total: 4, current_file: 'ad_0003.mp4' }));
  expect(result.current).toMatchObject({ status: 'idle', progress: { current: 3, total: 4 } });
  await startRun(result);
  act(() => fake.emit('generation-progress', { current: 2, total: 4, current_file: 'ad_0002.mp4' }));
  expect(result.current.progress).toEqual({ current: 2, total: 4, current_file: 'ad_0002.mp4' });
  expect(result.current.status).toBe('generating');
});

describe('completion', () => {
  test.each([
    ['cancelled after failures: idle, result kept', complete({ cancelled: true, failed_count: 2, errors: ['x', 'y'] }), 'idle', null],
    ['some records, one failure: complete', complete({ records: [record(1), record(2)], total_generated: 2, failed_count: 1, errors: ['boom'] }), 'complete', null],
    ['all failed', complete({ failed_count: 3, errors: ['first error', 'b', 'c'] }), 'error', 'All 3 combination(s) failed. first error'],
    ['all failed without texts: a final blank', complete({ failed_count: 1 }), 'error', 'All 1 combination(s) failed. '],
    ['nothing at all: complete', complete({}), 'complete', null],
  ])('%s', async (_, payload, status, error) => {
    const { result } = await setup();
    await startRun(result);
    act(() => fake.emit('generation-complete', payload));
    expect(result.current.status).toBe(status);
    expect(result.current.error).toBe(error);
    expect(result.current.result).toBe(payload);
  });
});

test('cancel only asks the back end; a refusal goes to the console', async () => {
  const { result } = await setup();
  await startRun(result);
  await act(() => result.current.cancel());
  expect(callsOf(fake, 'cancel_generation')).toEqual([{}]);
  expect(result.current.status).toBe('generating');
  const spy = vi.spyOn(console, 'error').mockImplementation(() => {});
  fake.on('cancel_generation', () => {
    throw 'bridge down';
  });
  await act(() => result.current.cancel());
  expect(spy).toHaveBeenCalledWith('Failed to cancel:', 'bridge down');
});

test('reset after a cancelled run forgets the kept result', async () => {
  const { result } = await setup();
  act(() => fake.emit('generation-complete', complete({ cancelled: true, failed_count: 1, errors: ['x'] })));
  expect(result.current.result).not.toBeNull();
  act(() => result.current.reset());
  expect(result.current).toMatchObject({ status: 'idle', progress: null, result: null, error: null });
});

test('subscriptions end with the page, also one confirmed only afterwards', async () => {
  let confirm!: () => void;
  const pending = vi.fn();
  fake.bridge.listen = vi.fn(
    (event: string) =>
      new Promise<() => void>((resolve) => {
        if (event === 'generation-complete') confirm = () => resolve(pending);
        else resolve(() => {});
      }),
  );
  const { unmount } = renderHook(() => useGeneration());
  unmount();
  await act(async () => confirm());
  expect(pending).toHaveBeenCalledTimes(1);
});
