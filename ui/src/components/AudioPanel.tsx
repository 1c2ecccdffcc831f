import * as Checkbox from '@radix-ui/react-checkbox';
import * as RadioGroup from '@radix-ui/react-radio-group';
import * as Slider from '@radix-ui/react-slider';
import { Check, Music, Pause, Play, X } from 'lucide-react';
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { commands, dialogPaths, errorText, localFileUrl, openDialog } from '../lib/bridge';
import { fileNameOf, formatMusicDuration } from '../lib/settingsFields';
import type { AudioInfo, AudioSettings, MusicBehavior } from '../types';
import { Button } from './ui/Button';
import { PickFileButton } from './ui/PickFileButton';

export const defaultAudioSettings: AudioSettings = {
  music_path: null,
  music_volume: 30,
  original_volume: 70,
  fade_out: true,
  music_behavior: 'loop',
};

export const AUDIO_FILTER = { name: 'Audio', extensions: ['mp3', 'wav', 'aac', 'm4a'] };

export const musicBehaviors: ReadonlyArray<{ value: MusicBehavior; label: string }> = [
  { value: 'loop', label: 'Loop \u2014 repeat music to match video length' },
  { value: 'play_once', label: 'Play once \u2014 music stops, clip audio continues' },
  { value: 'trim', label: 'Trim \u2014 cut video to match music length' },
];

export interface AudioPanelProps {
  audioSettings: AudioSettings | null;
  /** Receives each edit as a change of the latest audio settings, like the dialog's own edits. */
  onAudioSettingsChange: (update: (current: AudioSettings | null) => AudioSettings | null) => void;
}

export function AudioPanel({ audioSettings, onAudioSettingsChange }: AudioPanelProps) {
  const current = audioSettings ?? defaultAudioSettings;
  const musicPath = current.music_path;
  const [info, setInfo] = useState<AudioInfo | null>(null);
  const [playing, setPlaying] = useState(false);
  const [position, setPosition] = useState(0);
  const audioRef = useRef<HTMLAudioElement>(null);

  // A loaded project may hold volumes without a music file: a pick keeps them.
  const update = (patch: Partial<AudioSettings>) =>
    onAudioSettingsChange((latest) => ({ ...(latest ?? defaultAudioSettings), ...patch }));

  const pickMusic = async () => {
    let answer;
    try {
      answer = await openDialog({ multiple: false, filters: [AUDIO_FILTER] });
    } catch (e) {
      console.error('Failed to open file dialog:', errorText(e));
      return;
    }
    const [path] = dialogPaths(answer);
    if (!path) return;
    update({ music_path: path });
    try {
      setInfo(await commands.getAudioInfo(path));
    } catch (e) {
      console.error('Failed to get audio info:', errorText(e));
      setInfo(null);
    }
  };

  const removeMusic = () => {
    audioRef.current?.pause();
    setPlaying(false);
    setPosition(0);
    setInfo(null);
    onAudioSettingsChange(() => null);
  };

  useEffect(() => {
    const audio = audioRef.current;
    if (!audio || !musicPath) return;
    const onTime = () => {
      if (audio.duration > 0) setPosition((audio.currentTime / audio.duration) * 100);
    };
    const onEnded = () => {
      setPlaying(false);
      setPosition(0);
    };
    audio.addEventListener('timeupdate', onTime);
    audio.addEventListener('ended', onEnded);
    return () => {
      audio.removeEventListener('timeupdate', onTime);
      audio.removeEventListener('ended', onEnded);
      // The preview stops when the dialog closes; React has cleared the ref by now.
      audio.pause();
    };
  }, [musicPath]);

  const togglePlay = () => {
    const audio = audioRef.current;
    if (!audio) return;
    if (playing) {
      audio.pause();
      setPlaying(false);
    } else {
      setPlaying(true);
      audio.play()?.catch?.(() => setPlaying(false));
    }
  };

  const seek = (e: MouseEvent<HTMLDivElement>) => {
    const audio = audioRef.current;
    if (!audio || !(audio.duration > 0)) return;
    const rect = e.currentTarget.getBoundingClientRect();
    if (!(rect.width > 0)) return;
    audio.currentTime = ((e.clientX - rect.left) / rect.width) * audio.duration;
  };

  return (
    <div className="space-y-3" data-testid="audio-panel">
      <div className="text-sm font-medium">Background Music</div>
      {!musicPath ? (
        <PickFileButton onClick={() => void pickMusic()}>
          <Music className="h-4 w-4" />
          Select background music
        </PickFileButton>
      ) : (
        <div className="space-y-4 rounded-md border border-border p-3">
          <div className="flex items-center gap-2 text-sm">
            <Music className="h-4 w-4 shrink-0 text-accent" />
            <span className="min-w-0 flex-1 truncate" title={musicPath}>
              {fileNameOf(musicPath)}
            </span>
            {info && (
              <span className="shrink-0 text-xs text-muted-foreground" data-testid="music-info">
                {formatMusicDuration(info.duration_secs)} · {info.codec}
              </span>
            )}
            <Button size="icon-sm" aria-label="Remove music" onClick={removeMusic}>
              <X className="h-4 w-4" />
            </Button>
          </div>

          <div className="flex items-center gap-3">
            <Button size="icon-sm" variant="secondary" aria-label={playing ? 'Pause' : 'Play'} onClick={togglePlay}>
              {playing ? <Pause className="h-3.5 w-3.5" /> : <Play className="h-3.5 w-3.5" />}
            </Button>
            <div
              className="relative h-1.5 flex-1 cursor-pointer overflow-hidden rounded-full bg-muted"
              onClick={seek}
              data-testid="music-track"
            >
              <div className="h-full bg-accent" style={{ width: `${position}%` }} />
            </div>
            <audio ref={audioRef} src={localFileUrl(musicPath)} preload="metadata" className="hidden" />
          </div>

          <VolumeSlider
            label="Music Volume"
            value={current.music_volume}
            onChange={(v) => update({ music_volume: v })}
          />
          <VolumeSlider
            label="Original Audio Volume"
            value={current.original_volume}
            onChange={(v) => update({ original_volume: v })}
          />

          <label className="flex cursor-pointer items-center gap-2 text-sm">
            <Checkbox.Root
              checked={current.fade_out}
              onCheckedChange={(c) => update({ fade_out: c === true })}
              className="flex h-4 w-4 items-center justify-center rounded-sm border border-input data-[state=checked]:border-accent data-[state=checked]:bg-accent"
            >
              <Checkbox.Indicator>
                <Check className="h-3 w-3 text-accent-foreground" />
              </Checkbox.Indicator>
            </Checkbox.Root>
            Fade out music at end (last 2 seconds)
          </label>

          <div className="space-y-2">
            <div className="text-sm">Music Behavior</div>
            <RadioGroup.Root
              value={current.music_behavior}
              onValueChange={(v) => update({ music_behavior: v as MusicBehavior })}
              className="space-y-1.5"
            >
              {musicBehaviors.map((b) => (
                <label key={b.value} className="flex cursor-pointer items-center gap-2 text-sm">
                  <RadioGroup.Item
                    value={b.value}
                    className="flex h-4 w-4 items-center justify-center rounded-full border border-input data-[state=checked]:border-accent"
                  >
                    <RadioGroup.Indicator className="h-2 w-2 rounded-full bg-accent" />
                  </RadioGroup.Item>
                  {b.label}
                </label>
              ))}
            </RadioGroup.Root>
          </div>
        </div>
      )}
      <p className="text-xs text-muted-foreground">
        Audio file mixed underneath all generated videos. MP3, WAV, AAC, or M4A.
      </p>
    </div>
  );
}

function VolumeSlider({ label, value, onChange }: { label: string; value: number; onChange: (v: number) => void }) {
  return (
    <div className="space-y-2">
      <div className="flex justify-between text-sm">
        <span>{label}</span>
        <span className="tabular-nums text-muted-foreground">{value}%</span>
      </div>
      <Slider.Root
        value={[value]}
        min={0}
        max={100}
        step={1}
        onValueChange={([v]) => onChange(v)}
        aria-label={label}
        className="relative flex h-4 w-full touch-none select-none items-center"
      >
        <Slider.Track className="relative h-1.5 grow overflow-hidden rounded-full bg-muted">
          <Slider.Range className="absolute h-full bg-accent" />
        </Slider.Track>
        <Slider.Thumb
          aria-label={label}
          className="block h-4 w-4 rounded-full border-2 border-accent bg-background focus:outline-none focus-visible:ring-2 focus-visible:ring-accent/60"
        />
      </Slider.Root>
    </div>
  );
}
