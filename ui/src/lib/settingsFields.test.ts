import { describe, expect, it } from 'vitest';
import { fileNameOf, formatMusicDuration, parseSizeField, shortenPosterName } from './settingsFields';

describe('parseSizeField', () => {
  it.each([
    ['1280', 1920, 1280],
    ['12.7', 1920, 12],
    ['720px', 1080, 720],
    ['+640', 1920, 640],
    ['-5', 1920, -5],
    ['', 1920, 1920],
    ['0', 1080, 1080],
    ['-0', 1080, 1080],
    ['abc', 1080, 1080],
    ['e5', 1920, 1920],
  ])('%j with fallback %s stores %s', (text, fallback, want) => {
    expect(parseSizeField(text, fallback)).toBe(want);
  });
});

describe('poster name', () => {
  it.each([
    ['/a/b/poster.png', 'poster.png'],
    ['poster.png', 'poster.png'],
    ['/a/b/', ''],
  ])('file name of %s is %j', (path, want) => {
    expect(fileNameOf(path)).toBe(want);
  });

  it('shortens only names longer than 30 characters', () => {
    const thirty = '0123456789'.repeat(3);
    expect(shortenPosterName(thirty)).toBe(thirty);
    const thirtyOne = thirty + 'X';
    expect(shortenPosterName(thirtyOne)).toBe('01234567890123456789...123456789X');
  });
});

describe('formatMusicDuration', () => {
  it.each([
    [65.4, '1:05'],
    [3600, '60:00'],
    [0, '0:00'],
    [59.99, '0:59'],
  ])('%s s shows as %s', (secs, want) => {
    expect(formatMusicDuration(secs)).toBe(want);
  });
});
