// Records exchanged with the back end, in the key order of their JSON forms, plus the page's
// own entries. Optional back-end fields are `T | null`; a trim the page never set is absent.

export type ScaleMode = 'fit' | 'cover';
export type NamingMode = 'template' | 'named';
export type MusicBehavior = 'loop' | 'play_once' | 'trim';

export interface ClipInfo {
  path: string;
  duration_secs: number;
  width: number;
  height: number;
  fps: number;
  codec: string;
  has_audio: boolean;
}

export interface AudioInfo {
  path: string;
  duration_secs: number;
  codec: string;
  sample_rate: number;
  channels: number;
}

/** A clip as the back end stores it. */
export interface Clip {
  path: string;
  display_name: string;
  trim_start_secs?: number | null;
  trim_end_secs?: number | null;
}

/** A clip on the board: a `Clip` plus the page's own keys, which the back end skips. */
export interface ClipEntry extends Clip {
  id: string;
  info?: ClipInfo;
  thumbnail?: string;
}

export interface Section {
  id: string;
  name: string;
  clips: Clip[];
}

export interface SectionEntry {
  id: string;
  name: string;
  clips: ClipEntry[];
}

export interface AudioSettings {
  music_path: string | null;
  music_volume: number;
  original_volume: number;
  fade_out: boolean;
  music_behavior: MusicBehavior;
}

export interface ProjectSettings {
  output_dir: string;
  naming_pattern: string;
  naming_mode: NamingMode;
  target_width: number;
  target_height: number;
  scale_mode: ScaleMode;
  thumbnail_path: string | null;
  audio_settings: AudioSettings | null;
}

export interface ProjectFile {
  name: string;
  sections: Section[];
  settings: ProjectSettings;
}

/** A project file as `load_project` answers it; keys with defaults may be missing. */
export interface LoadedProjectFile {
  name: string;
  sections: Section[];
  settings: Omit<ProjectSettings, 'naming_mode' | 'scale_mode' | 'audio_settings' | 'thumbnail_path'> & {
    naming_mode?: NamingMode | null;
    scale_mode?: ScaleMode | null;
    thumbnail_path?: string | null;
    audio_settings?: AudioSettings | null;
  };
}

export interface GenerateConfig {
  sections: Section[];
  output_dir: string;
  naming_pattern: string;
  target_width: number;
  target_height: number;
  scale_mode: ScaleMode;
  thumbnail_path: string | null;
  audio_settings: AudioSettings | null;
}

export interface SectionClipPair {
  section_name: string;
  clip_display_name: string;
  clip_path: string;
}

export interface CombinationRecord {
  filename: string;
  filepath: string;
  sections: SectionClipPair[];
  total_duration_sec: number | null;
  generated_at: string | null;
}

export interface ProgressPayload {
  current: number;
  total: number;
  current_file: string;
}

export interface CompletePayload {
  total_generated: number;
  output_dir: string;
  cancelled: boolean;
  records: CombinationRecord[];
  failed_count: number;
  errors: string[];
}

export interface OnboardingState {
  demo_loaded: boolean;
  demo_generated: boolean;
  own_project_started: boolean;
  add_section_tooltip_shown: boolean;
}

export type GenerationStatus = 'idle' | 'generating' | 'complete' | 'error';

/** One combination: for each section in order, the index of the chosen clip. */
export type Combination = number[];

export const defaultProjectSettings: ProjectSettings = {
  output_dir: '',
  naming_pattern: 'ad_{index}.mp4',
  naming_mode: 'template',
  target_width: 1920,
  target_height: 1080,
  scale_mode: 'fit',
  thumbnail_path: null,
  audio_settings: null,
};

export const defaultOnboardingState: OnboardingState = {
  demo_loaded: false,
  demo_generated: false,
  own_project_started: false,
  add_section_tooltip_shown: false,
};

export const DEFAULT_PROJECT_NAME = 'Untitled Project';

/** Where thumbnails are written; the clip's id names the file. */
export const THUMBNAIL_DIR = '/tmp/montavo_thumbnails/';
