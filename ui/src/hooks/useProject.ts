import { useCallback, useMemo, useRef, useState, type SetStateAction } from 'react';
import { commands, dialogPaths, errorText, openDialog, saveDialog } from '../lib/bridge';
import { makeClipEntry } from '../lib/clipEntry';
import { newClipId, newSectionId } from '../lib/ids';
import {
  DEFAULT_PROJECT_NAME,
  defaultProjectSettings,
  type ClipEntry,
  type LoadedProjectFile,
  type ProjectSettings,
  type SectionEntry,
} from '../types';

export const VIDEO_EXTENSIONS = ['mp4', 'mov', 'avi', 'mkv', 'webm', 'm4v'];
export const PROJECT_FILTER = { name: 'Montavo Project', extensions: ['vcproj'] };

/** The file name of a path: the text after the last "/", or the whole path when that is empty. */
export function displayNameOf(path: string): string {
  const base = path.slice(path.lastIndexOf('/') + 1);
  return base === '' ? path : base;
}

/** 0 when there is no section or some section is empty, else the product of the clip counts. */
export function countCombinations(sections: SectionEntry[]): number {
  if (sections.length === 0) return 0;
  return sections.reduce((n, s) => n * s.clips.length, 1);
}

/** The settings of a loaded project, with the defaults for keys older files lack. */
export function settingsFromFile(s: LoadedProjectFile['settings']): ProjectSettings {
  return {
    output_dir: s.output_dir,
    naming_pattern: s.naming_pattern,
    naming_mode: s.naming_mode ?? 'template',
    target_width: s.target_width,
    target_height: s.target_height,
    scale_mode: s.scale_mode ?? 'fit',
    thumbnail_path: s.thumbnail_path ?? null,
    audio_settings: s.audio_settings ?? null,
  };
}


function withTrim(clip: ClipEntry, start?: number | null, end?: number | null): ClipEntry {
  const next: ClipEntry = { ...clip };
  // An unset trim drops the key, so it is left out when the clip is sent to the back end.
  if (start == null) delete next.trim_start_secs;
  else next.trim_start_secs = start;
  if (end == null) delete next.trim_end_secs;
  else next.trim_end_secs = end;
  return next;
}

export function useProject() {
  const [projectName, setProjectName] = useState(DEFAULT_PROJECT_NAME);
  const [sections, setSectionsState] = useState<SectionEntry[]>([]);
  const [settings, setSettingsState] = useState<ProjectSettings>(defaultProjectSettings);

  // Latest values for operations that wait on dialogs and must look at the state of the click.
  const sectionsRef = useRef(sections);
  sectionsRef.current = sections;
  const snapshot = useRef({ projectName, sections, settings });
  snapshot.current = { projectName, sections, settings };

  const setSections = useCallback((next: SetStateAction<SectionEntry[]>) => setSectionsState(next), []);
  const setSettings = useCallback((next: SetStateAction<ProjectSettings>) => setSettingsState(next), []);

  const addSection = useCallback(() => {
    setSectionsState((prev) => [...prev, { id: newSectionId(), name: `Section ${prev.length + 1}`, clips: [] }]);
  }, []);

  const removeSection = useCallback((sectionId: string) => {
    setSectionsState((prev) => prev.filter((s) => s.id !== sectionId));
  }, []);

  const renameSection = useCallback((sectionId: string, name: string) => {
    setSectionsState((prev) => prev.map((s) => (s.id === sectionId ? { ...s, name } : s)));
  }, []);

  const reorderSections = useCallback((list: SectionEntry[]) => setSectionsState(list), []);

  const reorderClips = useCallback((sectionId: string, clips: ClipEntry[]) => {
    setSectionsState((prev) => prev.map((s) => (s.id === sectionId ? { ...s, clips } : s)));
  }, []);

  const removeClip = useCallback((sectionId: string, clipId: string) => {
    setSectionsState((prev) =>
      prev.map((s) => (s.id === sectionId ? { ...s, clips: s.clips.filter((c) => c.id !== clipId) } : s)),
    );
  }, []);

  const updateClipTrim = useCallback((clipId: string, start?: number | null, end?: number | null) => {
    setSectionsState((prev) =>
      prev.map((s) =>
        s.clips.some((c) => c.id === clipId)
          ? { ...s, clips: s.clips.map((c) => (c.id === clipId ? withTrim(c, start, end) : c)) }
          : s,
      ),
    );
  }, []);

  const addClipsToSection = useCallback(async (sectionId: string) => {
    const hadNoClips = sectionsRef.current.every((s) => s.clips.length === 0);
    let answer;
    try {
      answer = await openDialog({ multiple: true, filters: [{ name: 'Video', extensions: VIDEO_EXTENSIONS }] });
    } catch (e) {
      console.error('Failed to open file dialog:', errorText(e));
      return;
    }
    const paths = dialogPaths(answer);
    if (paths.length === 0) return;

    // One file after the other: the back end probes on its main thread anyway.
    const entries: ClipEntry[] = [];
    for (const path of paths) entries.push(await makeClipEntry(newClipId(), path, displayNameOf(path)));

    const first = entries[0].info;
    if (hadNoClips && first) {
      setSettingsState((prev) => ({ ...prev, target_width: first.width, target_height: first.height }));
    }
    setSectionsState((prev) =>
      prev.map((s) => (s.id === sectionId ? { ...s, clips: [...s.clips, ...entries] } : s)),
    );
  }, []);

  /** Resolves false when the dialog was cancelled; a refused save rejects with its text. */
  const saveProject = useCallback(async (): Promise<boolean> => {
    const { projectName: name, sections: secs, settings: sets } = snapshot.current;
    const path = await saveDialog({ filters: [PROJECT_FILTER], defaultPath: `${name}.vcproj` });
    if (!path) return false;
    await commands.saveProject(path, { name, sections: secs, settings: sets });
    return true;
  }, []);

  /** Resolves false when the dialog was cancelled; a refused load rejects with its text. */
  const loadProject = useCallback(async (): Promise<boolean> => {
    const [path] = dialogPaths(await openDialog({ multiple: false, filters: [PROJECT_FILTER] }));
    if (!path) return false;
    const file = await commands.loadProject(path);
    setProjectName(file.name);
    setSectionsState(
      file.sections.map((s) => ({
        id: s.id,
        name: s.name,
        clips: s.clips.map((c) => ({
          id: newClipId(),
          path: c.path,
          display_name: c.display_name,
          trim_start_secs: c.trim_start_secs ?? null,
          trim_end_secs: c.trim_end_secs ?? null,
        })),
      })),
    );
    setSettingsState(settingsFromFile(file.settings));
    return true;
  }, []);

  const combinationCount = useMemo(() => countCombinations(sections), [sections]);

  return {
    projectName,
    sections,
    settings,
    combinationCount,
    setProjectName,
    setSections,
    setSettings,
    addSection,
    removeSection,
    renameSection,
    reorderSections,
    addClipsToSection,
    removeClip,
    reorderClips,
    updateClipTrim,
    saveProject,
    loadProject,
  };
}

export type ProjectModel = ReturnType<typeof useProject>;
