import { describe, expect, it } from 'vitest';
import {
  clampTrimEnd,
  clampTrimStart,
  formatTrimTime,
  initialTrim,
  isTrimmed,
  pointerToTime,
  timeToPercent,
  trimDiffersFromStored,
  trimToSave,
} from './trim';

describe('formatTrimTime', () => {
  it.each([
    [0, '0:00.0'],
    [5.25, '0:05.3'],
    [65, '1:05.0'],
    [10, '0:10.0'],
    [9.94, '0:09.9'],
    [59.96, '1:00.0'],
    [0.25, '0:00.3'],
    [600, '10:00.0'],
    [3599.9, '59:59.9'],
  ])('%s s reads %s', (secs, text) => {
    expect(formatTrimTime(secs)).toBe(text);
  });
});

describe('handle clamping', () => {
  it.each([
    // t, trimEnd, expected start
    [3, 8, 3],
    [9, 8, 7.9],
    [-2, 8, 0],
  ])('start handle at %s with end %s stops at %s', (t, end, want) => {
    expect(clampTrimStart(t, end)).toBeCloseTo(want, 10);
  });

  it.each([
    // t, trimStart, duration, expected end
    [6, 2, 10, 6],
    [1, 2, 10, 2.1],
    [14, 2, 10, 10],
  ])('end handle at %s with start %s on %s s stops at %s', (t, start, duration, want) => {
    expect(clampTrimEnd(t, start, duration)).toBeCloseTo(want, 10);
  });

  it('an end handle dragged past the right edge gives exactly the duration', () => {
    expect(clampTrimEnd(pointerToTime(900, 100, 500, 10), 0, 10)).toBe(10);
  });
});

describe('bar mapping', () => {
  it.each([
    // clientX, left, width, duration, time
    [100, 100, 500, 10, 0],
    [350, 100, 500, 10, 5],
    [50, 100, 500, 10, 0],
    [700, 100, 500, 10, 10],
    [350, 100, 0, 10, 0],
    [350, 100, 500, 0, 0],
  ])('x %s on a bar at %s wide %s over %s s is %s s', (x, left, width, duration, want) => {
    expect(pointerToTime(x, left, width, duration)).toBe(want);
  });

  it('places times along the bar and everything at 0 without a duration', () => {
    expect(timeToPercent(2.5, 10)).toBe(25);
    expect(timeToPercent(3, 0)).toBe(0);
  });
});

describe('opening and saving a trim', () => {
  it.each([
    [{ info: { duration_secs: 10 } }, { start: 0, end: 10 }],
    [{ trim_start_secs: 2, trim_end_secs: 4.2, info: { duration_secs: 10 } }, { start: 2, end: 4.2 }],
    [{ trim_start_secs: null, trim_end_secs: null, info: { duration_secs: 7 } }, { start: 0, end: 7 }],
    [{}, { start: 0, end: 0 }],
  ])('entry %j opens with %j', (clip, want) => {
    expect(initialTrim(clip)).toEqual(want);
  });

  it.each([
    // start, end, duration, trimmed
    [0, 10, 10, false],
    [0, 0, 0, false],
    [0, 4.2, 10, true],
    [1, 10, 10, true],
  ])('start %s end %s of %s s: trimmed %s', (start, end, duration, want) => {
    expect(isTrimmed(start, end, duration)).toBe(want);
  });

  it('compares with the stored trim, an unset end standing for the duration', () => {
    const stored = { trim_end_secs: 10, info: { duration_secs: 10 } };
    expect(trimDiffersFromStored(0, 10, 10, stored)).toBe(false);
    expect(trimDiffersFromStored(0, 10, 10, { info: { duration_secs: 10 } })).toBe(false);
    expect(trimDiffersFromStored(0, 9, 10, stored)).toBe(true);
    expect(trimDiffersFromStored(0.5, 10, 10, { trim_start_secs: null })).toBe(true);
  });

  it.each([
    [0, 4.2, 10, { start: undefined, end: 4.2 }],
    [1.234567, 10, 10, { start: 1.234567, end: undefined }],
    [2, 10.5, 10, { start: 2, end: undefined }],
    [0, 10, 10, { start: undefined, end: undefined }],
  ])('start %s end %s of %s s stores %j', (start, end, duration, want) => {
    expect(trimToSave(start, end, duration)).toEqual(want);
  });
});
