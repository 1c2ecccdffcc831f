import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import type { ClipEntry } from '../types';
import { ClipPreviewDialog } from './ClipPreviewDialog';

let fake: FakeBridge;
const info = { path: '/c/a.mp4', duration_secs: 10, width: 1920, height: 1080, fps: 29.97, codec: 'h264', has_audio: true };

function clip(over: Partial<ClipEntry> = {}): ClipEntry {
  return { id: 'clip_1_1', path: '/c/a.mp4', display_name: 'a.mp4', info, ...over };
}

function open(entry: ClipEntry) {
  const onSaveTrim = vi.fn();
  const onOpenChange = vi.fn();
  render(<ClipPreviewDialog clip={entry} open onOpenChange={onOpenChange} onSaveTrim={onSaveTrim} />);
  const dialog = screen.getByRole('dialog');
  const video = within(dialog).getByTestId('preview-video') as HTMLVideoElement;
  const bar = within(dialog).queryByTestId('trim-bar');
  // 1000 px wide from x = 0, so a 10 s clip maps 100 px to a second.
  if (bar) bar.getBoundingClientRect = () => ({ left: 0, width: 1000, top: 0, height: 40, right: 1000, bottom: 40, x: 0, y: 0, toJSON: () => ({}) });
  return { dialog, video, onSaveTrim, onOpenChange };
}

function drag(handle: 'start' | 'end', clientX: number) {
  fireEvent.mouseDown(screen.getByTestId(`trim-handle-${handle}`));
  fireEvent.mouseMove(window, { clientX });
  fireEvent.mouseUp(window);
}

const times = () => screen.getByTestId('trim-timeline').lastElementChild!.textContent;

beforeEach(() => {
  fake = installFakeBridge({});
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
});

describe('ClipPreviewDialog', () => {
  it('opens an untrimmed 10 s clip with its video, times and information row', () => {
    const { dialog, video } = open(clip());
    expect(within(dialog).getByText('a.mp4')).toBeInTheDocument();
    expect(video).toHaveAttribute('src', fake.bridge.localFileUrl('/c/a.mp4'));
    expect(video.autoplay).toBe(true);
    expect(video.controls).toBe(true);
    expect(times()).toBe('0:00.010.0s trimmed0:10.0');
    expect(within(dialog).queryByRole('button', { name: 'Reset' })).not.toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: 'Save Trim' })).toBeDisabled();
    expect(Array.from(within(dialog).getByTestId('clip-info').children).map((c) => c.textContent)).toEqual([
      '1920x1080',
      '30.0 fps',
      'h264',
      '10.0s',
      'Audio',
    ]);
  });

  it.each([
    ['the start handle past the end', { trim_end_secs: 6 }, 'start', 900, 5.9, 6],
    ['the end handle before the start', { trim_start_secs: 3 }, 'end', 100, 3, 3.1],
    ['the end handle past the right edge', { trim_end_secs: 6 }, 'end', 1500, 0, 10],
    ['the start handle past the left edge', { trim_start_secs: 3 }, 'start', -50, 0, 10],
  ] as const)('clamps %s', (_name, stored, handle, x, start, end) => {
    const { dialog } = open(clip(stored));
    drag(handle, x);
    expect(Number(within(dialog).getByRole('slider', { name: 'Trim start' }).getAttribute('aria-valuenow'))).toBeCloseTo(start, 10);
    expect(Number(within(dialog).getByRole('slider', { name: 'Trim end' }).getAttribute('aria-valuenow'))).toBeCloseTo(end, 10);
  });

  it.each([
    ['an end of 4.2', {}, [['end', 420]], [undefined, 4.2]],
    ['a start of 2.5 with the end dragged back to the edge', { trim_end_secs: 6 }, [['start', 250], ['end', 2000]], [2.5, undefined]],
  ] as const)('stores %s and closes', async (_name, stored, drags, saved) => {
    const user = userEvent.setup();
    const { dialog, onSaveTrim, onOpenChange } = open(clip(stored));
    for (const [h, x] of drags) drag(h, x);
    await user.click(within(dialog).getByRole('button', { name: 'Save Trim' }));
    expect(onSaveTrim).toHaveBeenCalledWith(...saved);
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it('opens a clip whose stored end equals its duration as untrimmed', () => {
    const { dialog } = open(clip({ trim_start_secs: null, trim_end_secs: 10 }));
    expect(within(dialog).queryByRole('button', { name: 'Reset' })).not.toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: 'Save Trim' })).toBeDisabled();
  });

  it('resets a stored trim to the whole clip, stored only by Save Trim', async () => {
    const user = userEvent.setup();
    const { dialog, video, onSaveTrim } = open(clip({ trim_start_secs: 2, trim_end_secs: 4.2 }));
    expect(times()).toBe('0:02.02.2s trimmed0:04.2');
    video.currentTime = 3;
    await user.click(within(dialog).getByRole('button', { name: 'Reset' }));
    expect(times()).toBe('0:00.010.0s trimmed0:10.0');
    expect(video.currentTime).toBe(0);
    expect(onSaveTrim).not.toHaveBeenCalled();
    await user.click(within(dialog).getByRole('button', { name: 'Save Trim' }));
    expect(onSaveTrim).toHaveBeenCalledWith(undefined, undefined);
  });

  it('seeks within the kept range on a bar click, and moves the video with the start handle', () => {
    const { video } = open(clip({ trim_start_secs: 2, trim_end_secs: 8 }));
    fireEvent.click(screen.getByTestId('trim-bar'), { clientX: 50 });
    expect(video.currentTime).toBe(2);
    fireEvent.click(screen.getByTestId('trim-bar'), { clientX: 950 });
    expect(video.currentTime).toBe(8);
    drag('start', 300);
    expect(video.currentTime).toBe(3);
  });

  it('pauses at the trim end and jumps back to the trim start', () => {
    const { video } = open(clip({ trim_start_secs: 1, trim_end_secs: 4.2 }));
    video.currentTime = 3;
    fireEvent.timeUpdate(video);
    expect(HTMLMediaElement.prototype.pause).not.toHaveBeenCalled();
    video.currentTime = 4.25;
    fireEvent.timeUpdate(video);
    expect(HTMLMediaElement.prototype.pause).toHaveBeenCalled();
    expect(video.currentTime).toBe(1);
  });

  it('takes the duration from the video when the clip was never probed', () => {
    const { dialog, video } = open(clip({ info: undefined }));
    expect(within(dialog).queryByTestId('trim-timeline')).not.toBeInTheDocument();
    expect(within(dialog).queryByTestId('clip-info')).not.toBeInTheDocument();
    Object.defineProperty(video, 'duration', { configurable: true, value: 7.5 });
    fireEvent.loadedMetadata(video);
    expect(times()).toBe('0:00.07.5s trimmed0:07.5');
    expect(within(dialog).getByRole('button', { name: 'Save Trim' })).toBeDisabled();
  });

  it('shows no timeline for a probed duration of 0, even after the metadata', () => {
    const { dialog, video } = open(clip({ info: { ...info, duration_secs: 0 } }));
    Object.defineProperty(video, 'duration', { configurable: true, value: 7.5 });
    fireEvent.loadedMetadata(video);
    expect(within(dialog).queryByTestId('trim-timeline')).not.toBeInTheDocument();
  });

  it('ignores the click that follows a drag released on the bar', () => {
    const { video } = open(clip({ trim_end_secs: 8 }));
    video.currentTime = 5;
    fireEvent.mouseDown(screen.getByTestId('trim-handle-end'));
    fireEvent.mouseMove(window, { clientX: 600 });
    fireEvent.mouseUp(screen.getByTestId('trim-bar'), { clientX: 600 });
    fireEvent.click(screen.getByTestId('trim-bar'), { clientX: 600 });
    expect(video.currentTime).toBe(5);
  });
});
