import { describe, expect, it } from 'vitest';
import type { CompletePayload } from '../types';
import { buildTroubleshootBody, buildTroubleshootMailUrl } from './troubleshoot';

function result(over: Partial<CompletePayload>): CompletePayload {
  return { total_generated: 0, output_dir: '/out', cancelled: false, records: [], failed_count: 0, errors: [], ...over };
}

const record = { filename: 'a.mp4', filepath: '/out/a.mp4', sections: [], total_duration_sec: 1, generated_at: null };

describe('troubleshooting body', () => {
  it('lists the failures, details, platform and version, each line ended by a line feed', () => {
    const body = buildTroubleshootBody(
      result({ failed_count: 2, records: [record, record, record], errors: ['first error', 'second\nline'] }),
      '6.1.1',
      'Linux x86_64',
    );
    expect(body).toBe(
      [
        'Hi Montavo team,',
        '',
        'I encountered errors during video generation.',
        '',
        'Failed: 2 of 5 combination(s)',
        '',
        'Error details:',
        'first error',
        'second',
        'line',
        '',
        'Platform: Linux x86_64',
        'App version: FFmpeg 6.1.1',
        '',
        'Steps to reproduce:',
        '(please describe what you did)',
        '',
      ].join('\n'),
    );
  });

  it.each([
    ['an empty ffmpeg version', result({ failed_count: 1, errors: ['x'] }), '', 'App version: unknown\n'],
    ['no result', null, '7.0', 'Failed: 0 of 0 combination(s)\n\nError details:\n\n\nPlatform'],
  ])('%s', (_name, res, version, fragment) => {
    expect(buildTroubleshootBody(res, version, 'P')).toContain(fragment);
  });
});

describe('troubleshooting mail URL', () => {
  it('percent-encodes subject and body as URI components', () => {
    const url = buildTroubleshootMailUrl(result({ failed_count: 1, errors: ["can't open 'a b.mp4' (100%) & more?"] }), '', 'Mac', 'help@example.com');
    const [head, query] = url.split('?');
    expect(head).toBe('mailto:help@example.com');
    expect(query.startsWith('subject=Montavo%20%E2%80%94%20Generation%20Error%20Report&body=')).toBe(true);
    const body = query.slice(query.indexOf('&body=') + 6);
    expect(body).toContain("can't%20open%20'a%20b.mp4'%20(100%25)%20%26%20more%3F%0A");
    expect(body).toMatch(/^Hi%20Montavo%20team%2C%0A%0A/);
    expect(body.endsWith('(please%20describe%20what%20you%20did)%0A')).toBe(true);
    expect(decodeURIComponent(body)).toBe(buildTroubleshootBody(result({ failed_count: 1, errors: ["can't open 'a b.mp4' (100%) & more?"] }), '', 'Mac'));
    // Nothing outside the unreserved set survives unencoded.
    expect(body).toMatch(/^[A-Za-z0-9\-_.!~*'()%]*$/);
  });

  it('survives broken text in an error instead of throwing', () => {
    const url = buildTroubleshootMailUrl(result({ failed_count: 1, errors: ['bad \uD800 text'] }), '', 'P', 'a@b.c');
    expect(url).toContain('bad%20%EF%BF%BD%20text');
  });
});
