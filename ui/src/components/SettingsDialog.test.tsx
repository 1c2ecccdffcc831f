import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState, type Dispatch, type SetStateAction } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { callsOf, installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { defaultProjectSettings, type AudioSettings, type ProjectSettings } from '../types';
import { SettingsDialog } from './SettingsDialog';

let fake: FakeBridge;
let latest: ProjectSettings;
// The project model's setter, as Add Clips and the demo loader use it while the dialog is open.
let setFromOutside: Dispatch<SetStateAction<ProjectSettings>>;
const onOpenChange = vi.fn();

function Harness({ initial, mismatched = false }: { initial: ProjectSettings; mismatched?: boolean }) {
  const [settings, setSettings] = useState(initial);
  const [open, setOpen] = useState(true);
  latest = settings;
  setFromOutside = setSettings;
  return (
    <SettingsDialog
      open={open}
      onOpenChange={(next) => {
        onOpenChange(next);
        setOpen(next);
      }}
      settings={settings}
      onSettingsChange={setSettings}
      hasMismatchedClips={mismatched}
    />
  );
}

function renderDialog(over: Partial<ProjectSettings> = {}, mismatched = false) {
  render(<Harness initial={{ ...defaultProjectSettings, ...over }} mismatched={mismatched} />);
  return screen.getByRole('dialog');
}

beforeEach(() => {
  onOpenChange.mockReset();
  fake = installFakeBridge({
    'plugin:dialog|open': null,
    get_audio_info: { path: '/m/song.mp3', duration_secs: 65.4, codec: 'mp3', sample_rate: 44100, channels: 2 },
  });
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
});

describe('output size fields', () => {
  it.each([
    ['Width', '1280', 'target_width', 1280],
    ['Width', '', 'target_width', 1920],
    ['Height', '0', 'target_height', 1080],
    ['Height', '-5', 'target_height', -5],
    ['Width', '12.7', 'target_width', 12],
  ] as const)('%s typed as %j stores %s = %s', (label, text, key, want) => {
    const dialog = renderDialog({ target_width: 640, target_height: 360 });
    fireEvent.change(within(dialog).getByLabelText(label), { target: { value: text } });
    expect(latest[key]).toBe(want);
  });

  it('highlights the matching preset and sets both sizes from one', async () => {
    const user = userEvent.setup();
    const dialog = renderDialog();
    expect(within(dialog).getByRole('button', { name: '1080p (1920x1080)' })).toHaveAttribute('aria-pressed', 'true');
    await user.click(within(dialog).getByRole('button', { name: 'Square (1080x1080)' }));
    expect([latest.target_width, latest.target_height]).toEqual([1080, 1080]);
    expect(within(dialog).getByRole('button', { name: 'Square (1080x1080)' })).toHaveAttribute('aria-pressed', 'true');
    expect(within(dialog).getByRole('button', { name: '1080p (1920x1080)' })).toHaveAttribute('aria-pressed', 'false');
  });

  it('hides Scale Mode while every probed clip matches the target size', () => {
    renderDialog({ scale_mode: 'cover' }, false);
    expect(screen.queryByText('Scale Mode')).not.toBeInTheDocument();
    expect(latest.scale_mode).toBe('cover');
  });

  it('offers Fit and Cover for mismatched clips', async () => {
    const user = userEvent.setup();
    const dialog = renderDialog({}, true);
    expect(within(dialog).getByRole('button', { name: 'Fit' })).toHaveAttribute('aria-pressed', 'true');
    await user.click(within(dialog).getByRole('button', { name: 'Cover' }));
    expect(latest.scale_mode).toBe('cover');
    expect(within(dialog).getByText(/Fit adds black bars/)).toBeInTheDocument();
  });
});

describe('naming', () => {
  it('stores every keystroke, warns without {index} and keeps the pattern across modes', async () => {
    const user = userEvent.setup();
    const dialog = renderDialog();
    const field = within(dialog).getByLabelText('Naming Pattern');
    expect(within(dialog).queryByTestId('pattern-warning')).not.toBeInTheDocument();
    await user.clear(field);
    expect(latest.naming_pattern).toBe('');
    await user.type(field, 'promo');
    expect(latest.naming_pattern).toBe('promo');
    expect(within(dialog).getByTestId('pattern-warning')).toHaveTextContent(
      'Pattern must include {index} so each output file gets a unique name.',
    );

    await user.click(within(dialog).getByRole('button', { name: 'Named' }));
    expect(latest.naming_mode).toBe('named');
    expect(within(dialog).getByText('Hook-ClipA_Body-ClipB_CTA-ClipC.mp4')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'Template' }));
    expect(within(dialog).getByLabelText('Naming Pattern')).toHaveValue('promo');
    expect(latest.naming_pattern).toBe('promo');
  });
});

describe('folder and poster', () => {
  it('takes the chosen folder and ignores a cancelled dialog', async () => {
    const user = userEvent.setup();
    const dialog = renderDialog();
    await user.click(within(dialog).getByRole('button', { name: 'Choose output directory' }));
    expect(latest.output_dir).toBe('');
    fake.on('plugin:dialog|open', '/home/u/out');
    await user.click(within(dialog).getByRole('button', { name: 'Choose output directory' }));
    await waitFor(() => expect(latest.output_dir).toBe('/home/u/out'));
    expect(callsOf(fake, 'plugin:dialog|open')[1]).toEqual({ options: { directory: true, multiple: false } });
    expect(within(dialog).getByLabelText('Output Directory')).toHaveValue('/home/u/out');
  });

  it.each([
    ['0123456789'.repeat(3), '0123456789'.repeat(3)],
    ['0123456789'.repeat(3) + 'X', '01234567890123456789...123456789X'],
  ])('shows the poster %s as %s', (name, shown) => {
    const dialog = renderDialog({ thumbnail_path: `/pics/${name}` });
    expect(within(dialog).getByText(shown)).toBeInTheDocument();
    expect(within(dialog).getByAltText('Thumbnail')).toHaveAttribute('src', fake.bridge.localFileUrl(`/pics/${name}`));
  });

  it('picks, changes and removes the poster image', async () => {
    const user = userEvent.setup();
    fake.on('plugin:dialog|open', '/pics/a.png');
    const dialog = renderDialog();
    await user.click(within(dialog).getByRole('button', { name: 'Select thumbnail image' }));
    await waitFor(() => expect(latest.thumbnail_path).toBe('/pics/a.png'));
    expect(callsOf(fake, 'plugin:dialog|open')[0]).toEqual({
      options: { multiple: false, filters: [{ name: 'Image', extensions: ['jpg', 'jpeg', 'png', 'webp', 'bmp'] }] },
    });
    fake.on('plugin:dialog|open', '/pics/b.jpg');
    await user.click(within(dialog).getByRole('button', { name: 'Change image' }));
    await waitFor(() => expect(latest.thumbnail_path).toBe('/pics/b.jpg'));
    await user.click(within(dialog).getByRole('button', { name: 'Remove thumbnail' }));
    expect(latest.thumbnail_path).toBeNull();
    expect(within(dialog).getByText('Embedded as a poster image in all generated videos. JPG or PNG recommended.')).toBeInTheDocument();
  });

  it('Done only asks to close', async () => {
    const user = userEvent.setup();
    renderDialog({ output_dir: '/o' });
    const before = latest;
    await user.click(screen.getByRole('button', { name: 'Done' }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(latest).toBe(before);
  });
});

describe('a pick lands on the settings as they are when its dialog returns', () => {
  const to720 = (s: ProjectSettings): ProjectSettings => ({ ...s, target_width: 1280, target_height: 720 });
  const pickers = [
    ['output folder', 'Choose output directory', '/home/u/out', (s: ProjectSettings) => s.output_dir],
    ['poster image', 'Select thumbnail image', '/pics/a.png', (s: ProjectSettings) => s.thumbnail_path],
    ['music', 'Select background music', '/m/song.mp3', (s: ProjectSettings) => s.audio_settings?.music_path],
  ] as const;
  // The other change may already be on screen, or still queued in the same turn as the answer.
  const landings = [
    ['shown before the answer', async (answer: () => void) => {
      act(() => setFromOutside(to720));
      await act(async () => answer());
    }],
    ['queued with the answer', async (answer: () => void) => {
      await act(async () => {
        setFromOutside(to720);
        answer();
        await new Promise((r) => setTimeout(r, 0));
      });
    }],
  ] as const;

  describe.each(pickers)('%s', (_, button, path, picked) => {
    it.each(landings)('keeps a size change %s', async (_, land) => {
      const user = userEvent.setup();
      let answer!: (path: string) => void;
      fake.on('plugin:dialog|open', () => new Promise((resolve) => (answer = resolve)));
      const dialog = renderDialog();
      await user.click(within(dialog).getByRole('button', { name: button }));
      await waitFor(() => expect(callsOf(fake, 'plugin:dialog|open')).toHaveLength(1));

      await land(() => answer(path));
      await waitFor(() => expect(picked(latest)).toBe(path));
      expect([latest.target_width, latest.target_height]).toEqual([1280, 720]);
      expect(within(dialog).getByRole('button', { name: '720p (1280x720)' })).toHaveAttribute('aria-pressed', 'true');
    });
  });
});

describe('background music', () => {
  const defaults: AudioSettings = { music_path: '/m/song.mp3', music_volume: 30, original_volume: 70, fade_out: true, music_behavior: 'loop' };

  it('starts from the defaults at the first pick and again after removing the music', async () => {
    const user = userEvent.setup();
    fake.on('plugin:dialog|open', '/m/song.mp3');
    const dialog = renderDialog();
    await user.click(within(dialog).getByRole('button', { name: 'Select background music' }));
    await waitFor(() => expect(latest.audio_settings).toEqual(defaults));
    expect(callsOf(fake, 'plugin:dialog|open')[0]).toEqual({
      options: { multiple: false, filters: [{ name: 'Audio', extensions: ['mp3', 'wav', 'aac', 'm4a'] }] },
    });
    expect(callsOf(fake, 'get_audio_info')).toEqual([{ path: '/m/song.mp3' }]);
    expect(await within(dialog).findByTestId('music-info')).toHaveTextContent('1:05 · mp3');
    expect(within(dialog).getByText('song.mp3')).toBeInTheDocument();

    await user.click(within(dialog).getByRole('checkbox'));
    await user.click(within(dialog).getByRole('radio', { name: 'Trim — cut video to match music length' }));
    expect(latest.audio_settings).toMatchObject({ fade_out: false, music_behavior: 'trim' });

    await user.click(within(dialog).getByRole('button', { name: 'Remove music' }));
    expect(latest.audio_settings).toBeNull();
    await user.click(within(dialog).getByRole('button', { name: 'Select background music' }));
    await waitFor(() => expect(latest.audio_settings).toEqual(defaults));
  });

  it('keeps the volumes of a project whose audio settings hold no file, and keeps a file that cannot be probed', async () => {
    const user = userEvent.setup();
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    fake.on('plugin:dialog|open', '/m/broken.wav');
    fake.on('get_audio_info', () => {
      throw 'Failed to run ffprobe: bad file';
    });
    const kept: AudioSettings = { music_path: null, music_volume: 55, original_volume: 10, fade_out: false, music_behavior: 'play_once' };
    const dialog = renderDialog({ audio_settings: kept });
    await user.click(within(dialog).getByRole('button', { name: 'Select background music' }));
    await waitFor(() => expect(log).toHaveBeenCalledWith('Failed to get audio info:', 'Failed to run ffprobe: bad file'));
    expect(latest.audio_settings).toEqual({ ...kept, music_path: '/m/broken.wav' });
    expect(within(dialog).getByText('broken.wav')).toBeInTheDocument();
    expect(within(dialog).queryByTestId('music-info')).not.toBeInTheDocument();
    expect(within(dialog).getByText('55%')).toBeInTheDocument();
    expect(within(dialog).getByRole('radio', { name: 'Play once — music stops, clip audio continues' })).toBeChecked();
  });

  it('moves the volumes with the sliders, one step at a time', async () => {
    const user = userEvent.setup();
    const dialog = renderDialog({ audio_settings: defaults });
    const [music, original] = within(dialog).getAllByRole('slider');
    act(() => music.focus());
    await user.keyboard('{ArrowRight}');
    expect(latest.audio_settings?.music_volume).toBe(31);
    act(() => original.focus());
    await user.keyboard('{End}');
    expect(latest.audio_settings?.original_volume).toBe(100);
    expect(within(dialog).getByText('Original Audio Volume')).toBeInTheDocument();
  });

  it('plays, pauses and seeks the preview', async () => {
    const user = userEvent.setup();
    const dialog = renderDialog({ audio_settings: defaults });
    const audio = dialog.querySelector('audio')!;
    expect(audio).toHaveAttribute('src', fake.bridge.localFileUrl('/m/song.mp3'));
    expect(audio).toHaveAttribute('preload', 'metadata');

    await user.click(within(dialog).getByRole('button', { name: 'Play' }));
    expect(HTMLMediaElement.prototype.play).toHaveBeenCalled();
    expect(within(dialog).getByRole('button', { name: 'Pause' })).toBeInTheDocument();

    Object.defineProperty(audio, 'duration', { configurable: true, value: 200 });
    audio.currentTime = 50;
    fireEvent.timeUpdate(audio);
    const track = within(dialog).getByTestId('music-track');
    expect(track.firstElementChild).toHaveStyle({ width: '25%' });

    track.getBoundingClientRect = () => ({ left: 100, width: 400, top: 0, height: 4, right: 500, bottom: 4, x: 100, y: 0, toJSON: () => ({}) });
    fireEvent.click(track, { clientX: 200 });
    expect(audio.currentTime).toBe(50);

    fireEvent.ended(audio);
    expect(within(dialog).getByRole('button', { name: 'Play' })).toBeInTheDocument();
    expect(track.firstElementChild).toHaveStyle({ width: '0%' });
  });

  it.each([
    ['set when the dialog opens', defaults, async () => {}],
    ['picked in the dialog', null, async (dialog: HTMLElement) => {
      fake.on('plugin:dialog|open', '/m/song.mp3');
      await userEvent.click(within(dialog).getByRole('button', { name: 'Select background music' }));
      await within(dialog).findByTestId('music-info');
    }],
  ])('closing the dialog pauses the preview of music %s', async (_, audio_settings, pick) => {
    const user = userEvent.setup();
    const dialog = renderDialog({ audio_settings });
    await pick(dialog);
    const audio = dialog.querySelector('audio')!;
    const pause = vi.spyOn(audio, 'pause');
    await user.click(within(dialog).getByRole('button', { name: 'Play' }));

    await user.click(screen.getByRole('button', { name: 'Done' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(pause).toHaveBeenCalled();
  });
});
