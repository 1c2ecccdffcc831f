import { describe, expect, test } from 'vitest';
import type { SectionEntry } from '../types';
import { resolveDrop } from './dragReorder';

const sec = (id: string, clips: string[] = []): SectionEntry => ({
  id,
  name: id,
  clips: clips.map((c) => ({ id: c, path: `/m/${c}`, display_name: c })),
});

const board = [
  sec('section_1_1', ['clip_1_1', 'clip_1_2', 'clip_1_3']),
  sec('section_1_2', ['clip_1_4']),
  sec('demo_section_1_1'),
  sec('imported', ['clip_1_5']),
];

const sectionOrder = (r: ReturnType<typeof resolveDrop>) => (r?.kind === 'sections' ? r.sections.map((s) => s.id) : r);
const clipOrder = (r: ReturnType<typeof resolveDrop>) =>
  r?.kind === 'clips' ? [r.sectionId, r.clips.map((c) => c.id)] : r;

describe('resolveDrop', () => {
  test.each([
    ['first on last section', 'section_1_1', 'demo_section_1_1', ['section_1_2', 'demo_section_1_1', 'section_1_1', 'imported']],
    ['last-but-one on first', 'demo_section_1_1', 'section_1_1', ['demo_section_1_1', 'section_1_1', 'section_1_2', 'imported']],
    ['onto a section with a foreign id', 'section_1_2', 'imported', ['section_1_1', 'demo_section_1_1', 'imported', 'section_1_2']],
  ])('sections: %s', (_, active, over, order) => {
    expect(sectionOrder(resolveDrop(board, active, over))).toEqual(order);
  });

  test.each([
    ['A on C gives B, C, A', 'clip_1_1', 'clip_1_3', ['section_1_1', ['clip_1_2', 'clip_1_3', 'clip_1_1']]],
    ['C on A gives C, A, B', 'clip_1_3', 'clip_1_1', ['section_1_1', ['clip_1_3', 'clip_1_1', 'clip_1_2']]],
  ])('clips: %s', (_, active, over, expected) => {
    expect(clipOrder(resolveDrop(board, active, over))).toEqual(expected);
  });

  test.each([
    ['dropped nowhere', 'clip_1_1', null],
    ['dropped on itself', 'section_1_1', 'section_1_1'],
    ['a clip on a clip of another column', 'clip_1_1', 'clip_1_4'],
    ['a clip on a section', 'clip_1_1', 'section_1_2'],
    ['a section on a clip', 'section_1_2', 'clip_1_1'],
    ['a section whose id has a foreign prefix', 'imported', 'section_1_1'],
  ])('no change: %s', (_, active, over) => {
    expect(resolveDrop(board, active, over)).toBeNull();
  });
});
