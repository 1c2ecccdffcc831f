import { act, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import App from '../App';
import { useOnboarding } from './useOnboarding';
import { callsOf, installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import type { ClipInfo, OnboardingState } from '../types';

const BANNER = 'This is a demo project. Hit Generate to see Montavo in action';
const DEMO_FILES = ['hook-1.mp4', 'hook-2.mp4', 'body-1.mp4', 'body-2.mp4', 'cta-1.mp4', 'cta-2.mp4'];

function flags(over: Partial<OnboardingState> = {}): OnboardingState {
  return { demo_loaded: false, demo_generated: false, own_project_started: false, add_section_tooltip_shown: false, ...over };
}

function info(path: string, width: number, height: number): ClipInfo {
  return { path, duration_secs: 3, width, height, fps: 30, codec: 'h264', has_audio: true };
}

/** A back end with the six demo clips; hook-1 is 1280x720, the others 1920x1080. */
function demoBackend(state: OnboardingState | (() => never)): FakeBridge {
  return installFakeBridge({
    get_ffmpeg_version: '6.1',
    read_onboarding_state: state,
    save_onboarding_state: null,
    get_demo_clip_path: ({ filename }: Record<string, unknown>) => `/app/demo/${filename}`,
    get_clip_info: ({ path }: Record<string, unknown>) =>
      String(path).endsWith('hook-1.mp4') ? info(String(path), 1280, 720) : info(String(path), 1920, 1080),
    generate_thumbnail: null,
    get_temp_output_dir: '/tmp/montavo_demo_output',
  });
}

const saved = (fake: FakeBridge) => callsOf(fake, 'save_onboarding_state').map((a) => a.state as OnboardingState);
const lastSaved = (fake: FakeBridge) => saved(fake)[saved(fake).length - 1];
const sectionNames = () => screen.queryAllByTitle(/^(Hook|Body|CTA)$/).map((e) => e.textContent);

async function openSettings(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole('button', { name: /Settings/ }));
  return screen.getByRole('dialog');
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('first start', () => {
  it('puts the demo on the board with its banner and saves demo_loaded', async () => {
    const user = userEvent.setup();
    const fake = demoBackend(flags());
    render(<App />);

    expect(await screen.findByText(BANNER)).toBeInTheDocument();
    expect(sectionNames()).toEqual(['Hook', 'Body', 'CTA']);
    expect(screen.getByText('Demo Project')).toBeInTheDocument();
    expect(screen.getByTestId('combination-count')).toHaveTextContent('8 combinations');
    expect(saved(fake)).toEqual([flags({ demo_loaded: true })]);

    // Nineteen answers in sequence: path, probe and thumbnail per clip, then the output folder.
    const demoCalls = fake.calls
      .map((c) => c.name)
      .filter((n) => ['get_demo_clip_path', 'get_clip_info', 'generate_thumbnail', 'get_temp_output_dir'].includes(n));
    expect(demoCalls).toEqual([
      ...DEMO_FILES.flatMap(() => ['get_demo_clip_path', 'get_clip_info', 'generate_thumbnail']),
      'get_temp_output_dir',
    ]);
    expect(callsOf(fake, 'get_demo_clip_path').map((a) => a.filename)).toEqual(DEMO_FILES);
    const thumbs = callsOf(fake, 'generate_thumbnail');
    expect(thumbs[0].videoPath).toBe('/app/demo/hook-1.mp4');
    expect(thumbs[0].outputPath).toMatch(/^\/tmp\/montavo_thumbnails\/demo_clip_\d+_\d+\.jpg$/);

    const dialog = await openSettings(user);
    expect(within(dialog).getByLabelText('Output Directory')).toHaveValue('/tmp/montavo_demo_output');
    expect(within(dialog).getByLabelText('Width')).toHaveValue(1280);
    expect(within(dialog).getByLabelText('Height')).toHaveValue(720);
  });

  it('takes the size of hook-2 when hook-1 cannot be probed, and keeps the unprobed clip', async () => {
    const user = userEvent.setup();
    const fake = demoBackend(flags());
    fake.on('get_clip_info', ({ path }: Record<string, unknown>) => {
      if (String(path).endsWith('hook-1.mp4')) throw 'Failed to run ffprobe: gone';
      return String(path).endsWith('hook-2.mp4') ? info(String(path), 1080, 1920) : info(String(path), 640, 360);
    });
    render(<App />);
    await screen.findByText(BANNER);
    expect(screen.getByTestId('combination-count')).toHaveTextContent('8 combinations');
    expect(console.error).toHaveBeenCalledWith('Failed to get demo clip info:', 'Failed to run ffprobe: gone');
    const dialog = await openSettings(user);
    expect(within(dialog).getByLabelText('Width')).toHaveValue(1080);
    expect(within(dialog).getByLabelText('Height')).toHaveValue(1920);
  });

  it('behaves as a first start when the flags cannot be read', async () => {
    demoBackend(() => {
      throw 'broken';
    });
    render(<App />);
    expect(await screen.findByText(BANNER)).toBeInTheDocument();
  });

  it('puts nothing on the board when a demo clip is missing, and does not retry in a loop', async () => {
    const fake = demoBackend(flags());
    // Answers arrive in later tasks, as the shell's do, so React sees the load start and end.
    fake.on('get_demo_clip_path', async ({ filename }: Record<string, unknown>) => {
      await new Promise((r) => setTimeout(r, 1));
      if (filename === 'body-2.mp4') throw 'Demo clip not found: /app/demo/body-2.mp4';
      return `/app/demo/${filename}`;
    });
    render(<App />);
    await waitFor(() =>
      expect(console.error).toHaveBeenCalledWith('Failed to load demo project:', 'Demo clip not found: /app/demo/body-2.mp4'),
    );
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(sectionNames()).toEqual([]);
    expect(screen.queryByText(BANNER)).not.toBeInTheDocument();
    expect(saved(fake)).toEqual([]);
    expect(callsOf(fake, 'get_demo_clip_path').filter((a) => a.filename === 'hook-1.mp4')).toHaveLength(1);
  });
});

describe('demo stage', () => {
  it('loads the demo again at a restart and again when its sections are all deleted', async () => {
    const user = userEvent.setup();
    const fake = demoBackend(flags({ demo_loaded: true }));
    render(<App />);
    await screen.findByText(BANNER);
    expect(callsOf(fake, 'get_temp_output_dir')).toHaveLength(1);

    for (const button of screen.getAllByRole('button', { name: 'Delete section' })) await user.click(button);
    await waitFor(() => expect(callsOf(fake, 'get_temp_output_dir')).toHaveLength(2));
    await waitFor(() => expect(sectionNames()).toEqual(['Hook', 'Body', 'CTA']));
  });

  it('hides the banner after a demo run that made a video, and only then', async () => {
    const fake = demoBackend(flags({ demo_loaded: true }));
    render(<App />);
    await screen.findByText(BANNER);
    const complete = (total: number, failed: number) => ({
      total_generated: total,
      output_dir: '/tmp/montavo_demo_output',
      cancelled: false,
      records: [],
      failed_count: failed,
      errors: failed ? ['Failed to spawn ffmpeg: x'] : [],
    });

    act(() => fake.emit('generation-complete', complete(0, 8)));
    expect(screen.getByText(BANNER)).toBeInTheDocument();
    expect(saved(fake).some((s) => s.demo_generated)).toBe(false);

    act(() => fake.emit('generation-complete', complete(8, 0)));
    await waitFor(() => expect(screen.queryByText(BANNER)).not.toBeInTheDocument());
    expect(lastSaved(fake)).toEqual(flags({ demo_loaded: true, demo_generated: true }));
  });

  it('ends the demo stage when Load is clicked and the dialog cancelled; the hint is then due', async () => {
    const user = userEvent.setup();
    const fake = demoBackend(flags({ demo_loaded: true }));
    fake.on('plugin:dialog|open', null);
    render(<App />);
    await screen.findByText(BANNER);

    await user.click(screen.getByRole('button', { name: /Load/ }));
    await waitFor(() => expect(screen.queryByText(BANNER)).not.toBeInTheDocument());
    expect(lastSaved(fake)).toEqual(flags({ demo_loaded: true, own_project_started: true }));
    expect(sectionNames()).toEqual(['Hook', 'Body', 'CTA']);

    // The first click on Add Section explains sections instead of adding one.
    await user.click(screen.getByText('Add Section'));
    expect(await screen.findByText(/Sections are clip groups/)).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Got it' }));
    expect(lastSaved(fake)).toEqual(flags({ demo_loaded: true, own_project_started: true, add_section_tooltip_shown: true }));
  });

  it('changes no flag on Load outside the demo', async () => {
    const user = userEvent.setup();
    const fake = demoBackend(flags({ demo_loaded: true, own_project_started: true }));
    fake.on('plugin:dialog|open', null);
    render(<App />);
    await waitFor(() => expect(callsOf(fake, 'read_onboarding_state')).toHaveLength(1));
    await user.click(screen.getByRole('button', { name: /Load/ }));
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(saved(fake)).toEqual([]);
    expect(callsOf(fake, 'get_demo_clip_path')).toEqual([]);
  });

  it('passes on a refused load during the demo and marks nothing', async () => {
    const fake = demoBackend(flags({ demo_loaded: true }));
    const noop = () => {};
    const { result } = renderHook(() => useOnboarding(noop, noop, noop));
    await waitFor(() => expect(result.current.isDemoProject).toBe(true));
    await expect(
      result.current.loadWithOnboarding(() => Promise.reject('Failed to parse project file: x')),
    ).rejects.toBe('Failed to parse project file: x');
    expect(saved(fake)).toEqual([]);
  });

  it('keeps a project loaded while the demo was still being built', async () => {
    const fake = demoBackend(flags());
    let releaseTempDir: (dir: string) => void = () => {};
    fake.on('get_temp_output_dir', () => new Promise<string>((r) => (releaseTempDir = r)));
    const setSections = vi.fn();
    const noop = () => {};
    const { result } = renderHook(() => useOnboarding(setSections, noop, noop));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    let demo!: Promise<void>;
    act(() => {
      demo = result.current.loadDemoProject();
    });
    await waitFor(() => expect(callsOf(fake, 'get_temp_output_dir')).toHaveLength(1));
    await act(() => result.current.loadWithOnboarding(async () => true));
    releaseTempDir('/tmp/montavo_demo_output');
    await act(() => demo);
    expect(setSections).not.toHaveBeenCalled();
    expect(lastSaved(fake)).toEqual(flags({ demo_loaded: true, own_project_started: true }));
    expect(result.current.showDemoBanner).toBe(false);
  });
});
