// The one door to the shell: back-end commands, native dialogs, URL opening, events and
// local-file URLs all pass through here, so tests swap the shell in a single place.
import type {
  AudioInfo,
  ClipInfo,
  CombinationRecord,
  CompletePayload,
  GenerateConfig,
  LoadedProjectFile,
  OnboardingState,
  ProjectFile,
} from '../types';

export interface BridgeEvent<T = unknown> {
  event: string;
  payload: T;
}

export interface ShellBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: BridgeEvent) => void): Promise<() => void>;
  localFileUrl(path: string): string;
}

declare global {
  interface Window {
    __bridge?: ShellBridge;
  }
}

export const BRIDGE_MISSING = 'The application bridge is not available';

function bridge(): ShellBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__bridge;
}

/** Calls a back-end command or a shell service; rejects with the error text. */
export function invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(BRIDGE_MISSING);
  try {
    return b.invoke(name, args ?? {}) as Promise<T>;
  } catch (e) {
    return Promise.reject(errorText(e));
  }
}

/** Subscribes to a back-end event; resolves with the function that ends the subscription. */
export function listen<T = unknown>(
  event: string,
  handler: (e: BridgeEvent<T>) => void,
): Promise<() => void> {
  const b = bridge();
  if (!b) return Promise.reject(BRIDGE_MISSING);
  return b.listen(event, handler as (e: BridgeEvent) => void);
}

/** The URL under which the shell serves a local file ("" outside the application). */
export function localFileUrl(path: string): string {
  const b = bridge();
  return b ? b.localFileUrl(path) : '';
}

/** Error values reach the page as strings; anything else is turned into one. */
export function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  try {
    return JSON.stringify(e);
  } catch {
    return String(e);
  }
}

// ---- shell services -------------------------------------------------------------------------

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

/** Native open dialog: a path, a list of paths (multiple), or null when cancelled. */
export function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return invoke<string | string[] | null>('plugin:dialog|open', { options });
}

/** Native save dialog: the chosen path, or null when cancelled. */
export function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|save', { options });
}

/** Hands a URL (web or mail) to the system. */
export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:shell|open', { path: url });
}

/** The paths of an open dialog's answer, in the order given (none when cancelled). */
export function dialogPaths(answer: string | string[] | null | undefined): string[] {
  if (answer == null) return [];
  return (Array.isArray(answer) ? answer : [answer]).filter((p) => typeof p === 'string' && p !== '');
}

// ---- back-end commands ----------------------------------------------------------------------

export const commands = {
  getClipInfo: (path: string) => invoke<ClipInfo>('get_clip_info', { path }),
  getAudioInfo: (path: string) => invoke<AudioInfo>('get_audio_info', { path }),
  generateThumbnail: (videoPath: string, outputPath: string) =>
    invoke<string>('generate_thumbnail', { videoPath, outputPath }),
  getFfmpegVersion: () => invoke<string>('get_ffmpeg_version'),
  generateCombinations: (config: GenerateConfig) =>
    invoke<CompletePayload>('generate_combinations', { config }),
  cancelGeneration: () => invoke<null>('cancel_generation'),
  saveProject: (path: string, project: ProjectFile) => invoke<null>('save_project', { path, project }),
  loadProject: (path: string) => invoke<LoadedProjectFile>('load_project', { path }),
  openInFinder: (path: string) => invoke<null>('open_in_finder', { path }),
  exportCsv: (records: CombinationRecord[], outputPath: string) =>
    invoke<null>('export_csv', { records, outputPath }),
  readOnboardingState: () => invoke<OnboardingState>('read_onboarding_state'),
  saveOnboardingState: (state: OnboardingState) => invoke<null>('save_onboarding_state', { state }),
  getDemoClipPath: (filename: string) => invoke<string>('get_demo_clip_path', { filename }),
  getTempOutputDir: () => invoke<string>('get_temp_output_dir'),
};

export const PROGRESS_EVENT = 'generation-progress';
export const COMPLETE_EVENT = 'generation-complete';
