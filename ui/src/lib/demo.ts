import { commands } from './bridge';
import { makeClipEntry } from './clipEntry';
import { newDemoClipId, newDemoSectionId } from './ids';
import { type ClipEntry, type ClipInfo, type ProjectSettings, type SectionEntry } from '../types';

export const demoSections: ReadonlyArray<{ name: string; files: readonly string[] }> = [
  { name: 'Hook', files: ['hook-1.mp4', 'hook-2.mp4'] },
  { name: 'Body', files: ['body-1.mp4', 'body-2.mp4'] },
  { name: 'CTA', files: ['cta-1.mp4', 'cta-2.mp4'] },
];

export const DEMO_PROJECT_NAME = 'Demo Project';

export interface DemoProject {
  sections: SectionEntry[];
  outputDir: string;
  /** The first probed clip's frame size, or null when no demo clip could be probed. */
  size: { width: number; height: number } | null;
}

/**
 * Builds the demo project with the back end's help, one call after the other. A clip that
 * cannot be probed or given a thumbnail still joins; a missing demo file or output folder
 * rejects with the back end's text, and nothing of the demo is kept.
 */
export async function buildDemoProject(): Promise<DemoProject> {
  let firstInfo: ClipInfo | null = null;
  const sections: SectionEntry[] = [];
  for (const row of demoSections) {
    const sectionId = newDemoSectionId();
    const clips: ClipEntry[] = [];
    for (const file of row.files) {
      const id = newDemoClipId();
      const path = await commands.getDemoClipPath(file);
      const entry = await makeClipEntry(id, path, file, true);
      if (entry.info) firstInfo ??= entry.info;
      clips.push(entry);
    }
    sections.push({ id: sectionId, name: row.name, clips });
  }
  const outputDir = await commands.getTempOutputDir();
  return {
    sections,
    outputDir,
    size: firstInfo ? { width: firstInfo.width, height: firstInfo.height } : null,
  };
}

/** The project model's setters that put the demo on the board. */
export interface DemoTarget {
  setSections: (sections: SectionEntry[]) => void;
  setSettings: (update: (prev: ProjectSettings) => ProjectSettings) => void;
  setProjectName: (name: string) => void;
}

/**
 * Builds the demo and puts it on the board: its sections, its name, the demo output folder and
 * the first probed clip's size; every other setting stays. `stillWanted` is asked once the
 * back end has answered, so a project the user loaded meanwhile is not replaced. Resolves
 * whether the demo was put on the board; rejects when a demo file or the folder is missing.
 */
export async function loadDemoProject(target: DemoTarget, stillWanted: () => boolean = () => true): Promise<boolean> {
  const demo = await buildDemoProject();
  if (!stillWanted()) return false;
  target.setSections(demo.sections);
  target.setProjectName(DEMO_PROJECT_NAME);
  target.setSettings((prev) => ({
    ...prev,
    output_dir: demo.outputDir,
    ...(demo.size ? { target_width: demo.size.width, target_height: demo.size.height } : {}),
  }));
  return true;
}
