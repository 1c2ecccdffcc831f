import { describe, expect, test } from 'vitest';
import type { ClipEntry, ProjectSettings, SectionEntry } from '../types';
import { defaultProjectSettings } from '../types';
import {
  buildGenerateConfig,
  buildOutputName,
  buildPreGenerationRecords,
  cartesianProduct,
  nameStem,
} from './combinations';

const clip = (display_name: string, extra: Partial<ClipEntry> = {}): ClipEntry => ({
  id: `clip_${display_name}`,
  path: `/media/${display_name}`,
  display_name,
  ...extra,
});
const section = (name: string, ...clips: string[]): SectionEntry => ({
  id: `section_${name}`,
  name,
  clips: clips.map((c) => clip(c)),
});
const settings = (over: Partial<ProjectSettings> = {}): ProjectSettings => ({ ...defaultProjectSettings, ...over });

describe('cartesianProduct', () => {
  test.each([
    ['no sections: one empty combination', [], [[]]],
    ['a section without clips: none', [section('A', 'a.mp4'), section('B')], []],
    ['first section varies slowest', [section('A', 'a1', 'a2'), section('B', 'b1', 'b2', 'b3')],
      [[0, 0], [0, 1], [0, 2], [1, 0], [1, 1], [1, 2]]],
  ])('%s', (_, sections, expected) => {
    expect(cartesianProduct(sections as SectionEntry[])).toEqual(expected);
  });
});

describe('nameStem', () => {
  test.each([
    ['clip.mov', 'clip'],
    ['a.b.mp4', 'a.b'],
    ['.mp4', ''],
    ['a.', 'a.'],
    ['intro', 'intro'],
  ])('%s → %s', (name, stem) => expect(nameStem(name)).toBe(stem));
});

describe('buildOutputName', () => {
  const hookBody = [section('Hook', 'intro.mov'), section('Body', 'main.final.mp4')];
  test.each([
    ['{sections}.mp4 over no sections', '{sections}.mp4', [], 0, [], '.mp4'],
    ['index with leading zeros', 'ad_{index}.mp4', [], 0, [], 'ad_0001.mp4'],
    ['index past four digits', 'ad_{index}.mp4', [], 12344, [], 'ad_12345.mp4'],
    ['only the first token, .mp4 appended', '{index}_{index}', [], 0, [], '0001_{index}.mp4'],
    ['named mode', '{sections}.mp4', [0, 0], 0, hookBody, 'Hook-intro_Body-main.final.mp4'],
    ['no token, no dot', 'clip', [0, 0], 5, hookBody, 'clip.mp4'],
    ['a dot in a section name suppresses .mp4', '{sections}', [0], 0, [section('part.two', 'x.mp4')], 'part.two-x'],
    ['$ patterns inserted as written', '{sections}.mp4', [0], 0, [section("$&$'", '$1.mp4')], "$&$'-$1.mp4"],
    ['{index} inside a name is not replaced', '{index}-{sections}.mp4', [0], 0, [section('{index}', 'a.mp4')],
      '0001-{index}-a.mp4'],
  ])('%s', (_, pattern, combo, index, sections, expected) => {
    expect(buildOutputName(pattern as string, combo as number[], index as number, sections as SectionEntry[])).toBe(expected);
  });
});

describe('buildPreGenerationRecords', () => {
  const sections = [section('Hook', 'h1.mp4', 'h2.mp4'), section('Body', 'b1.mov', 'b2.mov')];

  test('one record per combination in order, with nulls for what only a run knows', () => {
    const records = buildPreGenerationRecords(sections, settings({ output_dir: '/out' }));
    expect(records.map((r) => r.filepath)).toEqual([
      '/out/ad_0001.mp4', '/out/ad_0002.mp4', '/out/ad_0003.mp4', '/out/ad_0004.mp4',
    ]);
    expect(records[0]).toEqual({
      filename: 'ad_0001.mp4',
      filepath: '/out/ad_0001.mp4',
      sections: [
        { section_name: 'Hook', clip_display_name: 'h1.mp4', clip_path: '/media/h1.mp4' },
        { section_name: 'Body', clip_display_name: 'b1.mov', clip_path: '/media/b1.mov' },
      ],
      total_duration_sec: null,
      generated_at: null,
    });
    expect(records[1].sections[1].clip_display_name).toBe('b2.mov');
  });

  test.each([
    ['no folder: the bare name', '', 'ad_0001.mp4'],
    ['a folder ending in / keeps both separators', '/out/', '/out//ad_0001.mp4'],
  ])('%s', (_, output_dir, filepath) => {
    expect(buildPreGenerationRecords(sections, settings({ output_dir }))[0].filepath).toBe(filepath);
  });

  test('named mode ignores the stored pattern', () => {
    const [first] = buildPreGenerationRecords(sections, settings({ naming_mode: 'named', naming_pattern: 'x_{index}' }));
    expect(first.filename).toBe('Hook-h1_Body-b1.mp4');
  });

  test('a section without clips plans nothing', () => {
    expect(buildPreGenerationRecords([...sections, section('CTA')], settings())).toEqual([]);
  });
});

describe('buildGenerateConfig', () => {
  test('keys in order, page keys dropped, trims kept only where the entry holds them', () => {
    const sections: SectionEntry[] = [
      {
        id: 'section_1',
        name: 'Hook',
        clips: [
          clip('a.mp4', { info: { path: '/media/a.mp4', duration_secs: 3, width: 1, height: 1, fps: 30, codec: 'h264', has_audio: false }, thumbnail: '/tmp/t.jpg' }),
          clip('b.mp4', { trim_start_secs: null, trim_end_secs: null }),
          clip('c.mp4', { trim_start_secs: 1.5 }),
        ],
      },
    ];
    const config = buildGenerateConfig(sections, settings({ output_dir: '/out', naming_mode: 'named', naming_pattern: 'ad_{index}.mp4' }));
    expect(Object.keys(config)).toEqual([
      'sections', 'output_dir', 'naming_pattern', 'target_width', 'target_height', 'scale_mode', 'thumbnail_path', 'audio_settings',
    ]);
    expect(JSON.stringify(config.sections[0].clips)).toBe(
      '[{"path":"/media/a.mp4","display_name":"a.mp4"},' +
        '{"path":"/media/b.mp4","display_name":"b.mp4","trim_start_secs":null,"trim_end_secs":null},' +
        '{"path":"/media/c.mp4","display_name":"c.mp4","trim_start_secs":1.5}]',
    );
    expect(config.naming_pattern).toBe('{sections}.mp4');
    expect(config).not.toHaveProperty('naming_mode');
    expect(config.thumbnail_path).toBeNull();
    expect(config.audio_settings).toBeNull();
  });
});
