import { arrayMove } from '@dnd-kit/sortable';
import { isSectionId } from './ids';
import type { ClipEntry, SectionEntry } from '../types';

export type DropResult =
  | { kind: 'sections'; sections: SectionEntry[] }
  | { kind: 'clips'; sectionId: string; clips: ClipEntry[] }
  | null;

/**
 * What a drop changes: the dragged item takes the place of the item it was dropped on.
 * Sections move among sections; clips move only within their own column.
 */
export function resolveDrop(sections: SectionEntry[], activeId: string, overId: string | null): DropResult {
  if (overId == null || activeId === overId) return null;
  if (isSectionId(activeId)) {
    const from = sections.findIndex((s) => s.id === activeId);
    const to = sections.findIndex((s) => s.id === overId);
    if (from < 0 || to < 0) return null;
    return { kind: 'sections', sections: arrayMove(sections, from, to) };
  }
  for (const section of sections) {
    const from = section.clips.findIndex((c) => c.id === activeId);
    const to = section.clips.findIndex((c) => c.id === overId);
    if (from >= 0 && to >= 0) {
      return { kind: 'clips', sectionId: section.id, clips: arrayMove(section.clips, from, to) };
    }
  }
  return null;
}
