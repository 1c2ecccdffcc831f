import { describe, expect, test } from 'vitest';
import { formatDuration, shortenName } from './format';

describe('formatDuration', () => {
  test.each([
    [75.9, '1:15'],
    [5, '0:05'],
    [3600, '60:00'],
    [0, ''],
    [59.99, '0:59'],
  ])('%s → "%s"', (secs, text) => expect(formatDuration(secs)).toBe(text));
});

describe('shortenName', () => {
  test.each([
    ['exactly 24 characters stay whole', 'abcdefghijklmnopqrst.mp4', 'abcdefghijklmnopqrst.mp4'],
    ['25 characters are cut to 24', 'abcdefghijklmnopqrstu.mp4', 'abcdefghi..mnopqrstu.mp4'],
    ['37 characters keep 9 + 9 of the base', `ABCDEFGHI${'-'.repeat(15)}RSTUVWXYZ.mp4`, 'ABCDEFGHI..RSTUVWXYZ.mp4'],
    ['no extension: 11 + 11', 'a'.repeat(20) + 'b'.repeat(10), 'a'.repeat(11) + '..' + 'a' + 'b'.repeat(10)],
  ])('%s', (_, name, expected) => {
    const short = shortenName(name);
    if (name.length > 24) expect(Array.from(short)).toHaveLength(24);
    expect(short).toBe(expected);
  });

  test('an overlong extension still gives a short name', () => {
    const name = 'clip.' + 'x'.repeat(30);
    expect(shortenName(name).length).toBeLessThanOrEqual(24);
  });
});
