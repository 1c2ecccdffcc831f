import { DndContext } from '@dnd-kit/core';
import { SortableContext } from '@dnd-kit/sortable';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, test, vi } from 'vitest';
import { installFakeBridge } from '../../test/fakeBridge';
import type { ClipEntry, ClipInfo } from '../../types';
import { ClipCard } from './ClipCard';

const info = (duration_secs: number): ClipInfo => ({
  path: '/m/a.mp4', duration_secs, width: 1920, height: 1080, fps: 30, codec: 'h264', has_audio: true,
});

function renderCard(clip: ClipEntry, handlers = { onRemove: vi.fn(), onPreview: vi.fn() }) {
  render(
    <DndContext>
      <SortableContext items={[clip.id]}>
        <ClipCard clip={clip} {...handlers} />
      </SortableContext>
    </DndContext>,
  );
  return handlers;
}

const base: ClipEntry = { id: 'clip_1', path: '/m/a.mp4', display_name: 'a.mp4' };

describe('duration mark', () => {
  test.each([
    ['untrimmed', { info: info(75.9) }, '1:15', false],
    ['trimmed start', { info: info(10), trim_start_secs: 2 }, '0:08', true],
    ['trimmed end only', { info: info(10), trim_end_secs: 4 }, '0:04', true],
    ['null trims count as untrimmed', { info: info(10), trim_start_secs: null, trim_end_secs: null }, '0:10', false],
  ])('%s', (_, extra, text, trimmed) => {
    renderCard({ ...base, ...extra });
    const mark = screen.getByTestId('duration-mark');
    expect(mark).toHaveTextContent(text);
    expect(mark.dataset.trimmed).toBe(String(trimmed));
    expect(screen.queryByTestId('trim-icon') !== null).toBe(trimmed);
  });

  test.each([
    ['without info', {}],
    ['with a probed duration of 0', { info: info(0) }],
  ])('absent %s', (_, extra) => {
    renderCard({ ...base, ...extra });
    expect(screen.queryByTestId('duration-mark')).toBeNull();
  });
});

test('a probed clip shows its thumbnail through the local-file service and its size line', () => {
  installFakeBridge();
  renderCard({ ...base, info: info(3), thumbnail: '/tmp/montavo_thumbnails/clip_1.jpg' });
  const img = screen.getByRole('img', { name: 'a.mp4' });
  expect(img).toHaveAttribute('src', `http://127.0.0.1:1/token/${encodeURIComponent('/tmp/montavo_thumbnails/clip_1.jpg')}`);
  expect(screen.getByText('1920x1080 · h264')).toBeInTheDocument();
});

test('a clip without info or thumbnail shows the film icon and no size line', () => {
  renderCard(base);
  expect(screen.getByTestId('clip-placeholder')).toBeInTheDocument();
  expect(screen.queryByText(/·/)).toBeNull();
});

test('a long name is shortened with the whole name as its title', () => {
  const display_name = 'a-very-long-clip-name-from-the-shoot.mp4';
  renderCard({ ...base, display_name });
  const line = screen.getByTitle(display_name);
  expect(line.textContent).toHaveLength(24);
});

test('thumbnail previews and × removes', async () => {
  const handlers = renderCard(base);
  await userEvent.click(screen.getByRole('button', { name: 'Preview a.mp4' }));
  await userEvent.click(screen.getByRole('button', { name: 'Remove a.mp4' }));
  expect(handlers.onPreview).toHaveBeenCalledTimes(1);
  expect(handlers.onRemove).toHaveBeenCalledTimes(1);
});
