// The page's own enumeration and naming of combinations. Order and count match the back end,
// so position i here is combination i of a run; the names differ from the back end's in that
// only the first occurrence of each token is replaced.
import type {
  Clip,
  CombinationRecord,
  Combination,
  GenerateConfig,
  ProjectSettings,
  SectionEntry,
} from '../types';

export const NAMED_MODE_PATTERN = '{sections}.mp4';

/** Every choice of one clip per section; the first section varies slowest. */
export function cartesianProduct(sections: SectionEntry[]): Combination[] {
  let combos: Combination[] = [[]];
  for (const section of sections) {
    const n = section.clips.length;
    if (n === 0) return [];
    const next: Combination[] = [];
    for (const combo of combos) {
      for (let i = 0; i < n; i++) next.push([...combo, i]);
    }
    combos = next;
  }
  return combos;
}

/** The display name without a final "." and what follows it ("a.b.mp4" → "a.b", "a." stays). */
export function nameStem(displayName: string): string {
  return displayName.replace(/\.[^.]+$/, '');
}

function replaceFirst(text: string, token: string, value: string): string {
  const at = text.indexOf(token);
  // Sliced rather than String.replace, whose "$" patterns would rewrite names holding "$".
  return at < 0 ? text : text.slice(0, at) + value + text.slice(at + token.length);
}

/** The output file name of the combination at `index` (counted from 0). */
export function buildOutputName(
  pattern: string,
  combination: Combination,
  index: number,
  sections: SectionEntry[],
): string {
  let name = replaceFirst(pattern, '{index}', String(index + 1).padStart(4, '0'));
  if (name.includes('{sections}')) {
    const parts = sections.map((s, k) => `${s.name}-${nameStem(s.clips[combination[k]].display_name)}`);
    name = replaceFirst(name, '{sections}', parts.join('_'));
  }
  if (!name.includes('.')) name += '.mp4';
  return name;
}

/** The naming pattern a run uses: the named mode always names outputs by their sections. */
export function effectivePattern(settings: ProjectSettings): string {
  return settings.naming_mode === 'named' ? NAMED_MODE_PATTERN : settings.naming_pattern;
}

/** The records of a run as planned before any video exists. */
export function buildPreGenerationRecords(
  sections: SectionEntry[],
  settings: ProjectSettings,
): CombinationRecord[] {
  const folder = settings.output_dir ?? '';
  const pattern = effectivePattern(settings);
  return cartesianProduct(sections).map((combo, i) => {
    const filename = buildOutputName(pattern, combo, i, sections);
    return {
      filename,
      filepath: folder !== '' ? `${folder}/${filename}` : filename,
      sections: sections.map((s, k) => {
        const clip = s.clips[combo[k]];
        return { section_name: s.name, clip_display_name: clip.display_name, clip_path: clip.path };
      }),
      total_duration_sec: null,
      generated_at: null,
    };
  });
}

/** The request of one run: clips reduced to their stored keys, the naming mode resolved. */
export function buildGenerateConfig(sections: SectionEntry[], settings: ProjectSettings): GenerateConfig {
  return {
    sections: sections.map((s) => ({
      id: s.id,
      name: s.name,
      clips: s.clips.map((c) => {
        const clip: Clip = { path: c.path, display_name: c.display_name };
        // A trim the entry never held stays out of the JSON; a stored null is sent as null.
        if (c.trim_start_secs !== undefined) clip.trim_start_secs = c.trim_start_secs;
        if (c.trim_end_secs !== undefined) clip.trim_end_secs = c.trim_end_secs;
        return clip;
      }),
    })),
    output_dir: settings.output_dir,
    naming_pattern: effectivePattern(settings),
    target_width: settings.target_width,
    target_height: settings.target_height,
    scale_mode: settings.scale_mode,
    thumbnail_path: settings.thumbnail_path ?? null,
    audio_settings: settings.audio_settings ?? null,
  };
}
