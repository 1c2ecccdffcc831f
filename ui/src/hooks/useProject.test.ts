import { act, renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { callsOf, installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import type { ClipInfo, ProjectFile } from '../types';
import { defaultProjectSettings } from '../types';
import { useProject } from './useProject';

const info = (path: string, width = 1280, height = 720): ClipInfo => ({
  path, duration_secs: 4, width, height, fps: 25, codec: 'h264', has_audio: false,
});

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge({
    get_clip_info: ({ path }: Record<string, unknown>) => info(path as string),
    generate_thumbnail: ({ outputPath }: Record<string, unknown>) => outputPath,
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

function setup() {
  return renderHook(() => useProject());
}

async function addSectionWithClips(result: ReturnType<typeof setup>['result'], paths: string[]) {
  act(() => result.current.addSection());
  const id = result.current.sections.at(-1)!.id;
  fake.on('plugin:dialog|open', paths);
  await act(() => result.current.addClipsToSection(id));
  return id;
}

describe('sections', () => {
  test('a new project is empty; names count on from the current number of sections', () => {
    const { result } = setup();
    expect(result.current.projectName).toBe('Untitled Project');
    expect(result.current.settings).toEqual(defaultProjectSettings);
    expect(result.current.combinationCount).toBe(0);
    act(() => result.current.addSection());
    act(() => result.current.addSection());
    expect(result.current.sections.map((s) => s.id)).toEqual([
      expect.stringMatching(/^section_\d+_\d+$/),
      expect.stringMatching(/^section_\d+_\d+$/),
    ]);
    act(() => result.current.removeSection(result.current.sections[0].id));
    act(() => result.current.addSection());
    expect(result.current.sections.map((s) => s.name)).toEqual(['Section 2', 'Section 2']);
  });

  test('the count is the product of clip counts, 0 while a section is empty', async () => {
    const { result } = setup();
    await addSectionWithClips(result, ['/m/a1.mp4', '/m/a2.mp4']);
    await addSectionWithClips(result, ['/m/b1.mp4', '/m/b2.mp4', '/m/b3.mp4']);
    act(() => result.current.addSection());
    expect(result.current.combinationCount).toBe(0);
    fake.on('plugin:dialog|open', ['/m/c1.mp4']);
    await act(() => result.current.addClipsToSection(result.current.sections[2].id));
    expect(result.current.combinationCount).toBe(6);
  });
});

describe('adding clips', () => {
  test('asks for videos, probes and thumbnails each file in order, and sizes an empty project by the first', async () => {
    const { result } = setup();
    await addSectionWithClips(result, ['/media/one.mov', '/media/two.mp4']);
    const [open] = callsOf(fake, 'plugin:dialog|open');
    expect(open).toEqual({
      options: { multiple: true, filters: [{ name: 'Video', extensions: ['mp4', 'mov', 'avi', 'mkv', 'webm', 'm4v'] }] },
    });
    expect(fake.calls.filter((c) => c.name !== 'plugin:dialog|open').map((c) => [c.name, c.args.path ?? c.args.videoPath])).toEqual([
      ['get_clip_info', '/media/one.mov'],
      ['generate_thumbnail', '/media/one.mov'],
      ['get_clip_info', '/media/two.mp4'],
      ['generate_thumbnail', '/media/two.mp4'],
    ]);
    const [a, b] = result.current.sections[0].clips;
    expect(a).toMatchObject({ path: '/media/one.mov', display_name: 'one.mov', thumbnail: `/tmp/montavo_thumbnails/${a.id}.jpg` });
    expect(a.id).toMatch(/^clip_\d+_\d+$/);
    expect(a.id).not.toBe(b.id);
    expect(callsOf(fake, 'generate_thumbnail')[0]).toEqual({ videoPath: '/media/one.mov', outputPath: a.thumbnail });
    expect(result.current.settings).toMatchObject({ target_width: 1280, target_height: 720 });
  });

  test('a first file that cannot be probed keeps the size; later files never set it', async () => {
    fake.on('get_clip_info', ({ path }: Record<string, unknown>) => {
      if (path === '/m/bad.mp4') throw 'ffprobe failed: bad.mp4: Invalid data';
      return info(path as string, 640, 480);
    });
    fake.on('generate_thumbnail', () => {
      throw 'Failed to generate thumbnail: nope';
    });
    const { result } = setup();
    await addSectionWithClips(result, ['/m/bad.mp4', '/m/good1.mp4', '/m/good2.mp4']);
    const clips = result.current.sections[0].clips;
    expect(clips.map((c) => c.display_name)).toEqual(['bad.mp4', 'good1.mp4', 'good2.mp4']);
    expect(clips[0].info).toBeUndefined();
    expect(clips[1].info).toBeDefined();
    expect(clips.every((c) => c.thumbnail === undefined)).toBe(true);
    expect(result.current.settings.target_width).toBe(1920);
    expect(console.error).toHaveBeenCalledWith('Failed to get clip info:', 'ffprobe failed: bad.mp4: Invalid data');
    expect(console.error).toHaveBeenCalledWith('Failed to generate thumbnail:', 'Failed to generate thumbnail: nope');
  });

  test('a project that already has clips keeps its size', async () => {
    const { result } = setup();
    await addSectionWithClips(result, ['/m/a.mp4']);
    act(() => result.current.setSettings((s) => ({ ...s, target_width: 1080, target_height: 1920 })));
    fake.on('get_clip_info', ({ path }: Record<string, unknown>) => info(path as string, 320, 240));
    await addSectionWithClips(result, ['/m/b.mp4']);
    expect(result.current.settings).toMatchObject({ target_width: 1080, target_height: 1920 });
  });

  test.each([
    ['cancelled', null],
    ['empty', []],
  ])('a %s dialog changes nothing', async (_, answer) => {
    const { result } = setup();
    act(() => result.current.addSection());
    fake.on('plugin:dialog|open', answer);
    await act(() => result.current.addClipsToSection(result.current.sections[0].id));
    expect(result.current.sections[0].clips).toEqual([]);
    expect(callsOf(fake, 'get_clip_info')).toEqual([]);
  });

  test('clips land in the section as it stands when probing ends, and are dropped if it is gone', async () => {
    let release!: () => void;
    fake.on('get_clip_info', ({ path }: Record<string, unknown>) =>
      new Promise((resolve) => (release = () => resolve(info(path as string)))));
    const { result } = setup();
    act(() => result.current.addSection());
    act(() => result.current.addSection());
    const [first, second] = result.current.sections;
    fake.on('plugin:dialog|open', ['/m/slow.mp4']);
    let pending!: Promise<void>;
    act(() => {
      pending = result.current.addClipsToSection(first.id);
    });
    await waitFor(() => expect(callsOf(fake, 'get_clip_info')).toHaveLength(1));
    act(() => result.current.renameSection(second.id, 'Body'));
    act(() => result.current.removeSection(first.id));
    await act(async () => {
      release();
      await pending;
    });
    expect(result.current.sections).toEqual([{ ...second, name: 'Body' }]);
  });
});

describe('clip operations', () => {
  test('remove, reorder and trim touch only the named clip', async () => {
    const { result } = setup();
    const sid = await addSectionWithClips(result, ['/m/a.mp4', '/m/b.mp4', '/m/c.mp4']);
    const [a, b, c] = result.current.sections[0].clips;
    act(() => result.current.updateClipTrim(b.id, 1, 3));
    expect(result.current.sections[0].clips[1]).toMatchObject({ trim_start_secs: 1, trim_end_secs: 3 });
    act(() => result.current.updateClipTrim(b.id, undefined, 2.5));
    const trimmed = result.current.sections[0].clips[1];
    expect('trim_start_secs' in trimmed).toBe(false);
    expect(trimmed.trim_end_secs).toBe(2.5);
    expect(result.current.sections[0].clips[0]).toBe(a);
    act(() => result.current.reorderClips(sid, [c, a, trimmed]));
    act(() => result.current.removeClip(sid, a.id));
    expect(result.current.sections[0].clips.map((x) => x.display_name)).toEqual(['c.mp4', 'b.mp4']);
  });
});

describe('saving and loading', () => {
  const stored: ProjectFile = {
    name: 'Spring Ads',
    sections: [
      {
        id: 'section_1700000000000_3',
        name: 'Hook',
        clips: [
          { path: '/m/a.mp4', display_name: 'a.mp4', trim_start_secs: 1.25, trim_end_secs: null },
          { path: '/m/b.mp4', display_name: 'b.mp4', trim_start_secs: null, trim_end_secs: null },
        ],
      },
    ],
    settings: { ...defaultProjectSettings, output_dir: '/out', naming_pattern: 'spring_{index}' },
  };

  test('save proposes the project name and sends the state of the click, page keys included', async () => {
    const { result } = setup();
    await addSectionWithClips(result, ['/m/a.mp4']);
    fake.on('plugin:dialog|save', '/home/u/Untitled Project.vcproj');
    fake.on('save_project', null);
    let saved: boolean | undefined;
    await act(async () => {
      saved = await result.current.saveProject();
    });
    expect(saved).toBe(true);
    expect(callsOf(fake, 'plugin:dialog|save')[0]).toEqual({
      options: { filters: [{ name: 'Montavo Project', extensions: ['vcproj'] }], defaultPath: 'Untitled Project.vcproj' },
    });
    const [call] = callsOf(fake, 'save_project');
    expect(call.path).toBe('/home/u/Untitled Project.vcproj');
    expect(call.project).toEqual({
      name: 'Untitled Project',
      sections: result.current.sections,
      settings: result.current.settings,
    });
  });

  test('a cancelled save dialog saves nothing; a refused save rejects with its text', async () => {
    const { result } = setup();
    fake.on('plugin:dialog|save', null);
    await act(async () => expect(await result.current.saveProject()).toBe(false));
    expect(callsOf(fake, 'save_project')).toEqual([]);
    fake.on('plugin:dialog|save', '/ro/p.vcproj');
    fake.on('save_project', () => {
      throw 'Failed to write project file: Permission denied (os error 13)';
    });
    await expect(result.current.saveProject()).rejects.toBe('Failed to write project file: Permission denied (os error 13)');
  });

  test('load replaces the project: section ids kept, clips with new ids and no info, defaults filled in', async () => {
    const { result } = setup();
    await addSectionWithClips(result, ['/m/old.mp4']);
    const { naming_mode: _n, scale_mode: _s, audio_settings: _a, ...oldSettings } = stored.settings;
    fake.on('plugin:dialog|open', '/home/u/spring.vcproj');
    fake.on('load_project', { ...stored, settings: oldSettings });
    await act(async () => expect(await result.current.loadProject()).toBe(true));
    expect(callsOf(fake, 'plugin:dialog|open').at(-1)).toEqual({
      options: { multiple: false, filters: [{ name: 'Montavo Project', extensions: ['vcproj'] }] },
    });
    expect(callsOf(fake, 'load_project')).toEqual([{ path: '/home/u/spring.vcproj' }]);
    const p = result.current;
    expect(p.projectName).toBe('Spring Ads');
    expect(p.settings).toEqual({ ...stored.settings, naming_mode: 'template', scale_mode: 'fit', audio_settings: null });
    expect(p.sections[0].id).toBe('section_1700000000000_3');
    expect(p.sections[0].clips).toEqual([
      { id: expect.stringMatching(/^clip_/), path: '/m/a.mp4', display_name: 'a.mp4', trim_start_secs: 1.25, trim_end_secs: null },
      { id: expect.stringMatching(/^clip_/), path: '/m/b.mp4', display_name: 'b.mp4', trim_start_secs: null, trim_end_secs: null },
    ]);
    expect(p.sections[0].clips[0].id).not.toBe(p.sections[0].clips[1].id);
  });

  test('a refused load leaves the board as it was', async () => {
    const { result } = setup();
    await addSectionWithClips(result, ['/m/a.mp4']);
    const before = result.current.sections;
    fake.on('plugin:dialog|open', '/x.vcproj');
    fake.on('load_project', () => {
      throw 'Failed to parse project file: expected value at line 1 column 1';
    });
    await expect(result.current.loadProject()).rejects.toMatch(/^Failed to parse project file/);
    expect(result.current.sections).toBe(before);
  });
});
