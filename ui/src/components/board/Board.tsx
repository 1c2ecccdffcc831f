import {
  DndContext,
  PointerSensor,
  closestCenter,
  useSensor,
  useSensors,
  type DragEndEvent,
} from '@dnd-kit/core';
import { SortableContext, horizontalListSortingStrategy } from '@dnd-kit/sortable';
import { resolveDrop } from '../../lib/dragReorder';
import type { ClipEntry, SectionEntry } from '../../types';
import { AddSectionTile } from './AddSectionTile';
import { SectionColumn } from './SectionColumn';

export interface BoardProps {
  sections: SectionEntry[];
  onRenameSection: (sectionId: string, name: string) => void;
  onRemoveSection: (sectionId: string) => void;
  onAddClips: (sectionId: string) => void;
  onRemoveClip: (sectionId: string, clipId: string) => void;
  onPreviewClip: (clip: ClipEntry) => void;
  onReorderSections: (sections: SectionEntry[]) => void;
  onReorderClips: (sectionId: string, clips: ClipEntry[]) => void;
  onAddSection: () => void;
  showAddSectionTooltip: boolean;
  onAddSectionTooltipDismiss: () => void;
}

export function Board(props: BoardProps) {
  const { sections } = props;
  // Pointer only, after 8 px of movement, so a click on a handle or a thumbnail is never a drag.
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }));

  // Announce items by the names the user sees, not by their ids.
  const nameOf = (id: string | number) => {
    for (const s of sections) {
      if (s.id === id) return `section ${s.name}`;
      const clip = s.clips.find((c) => c.id === id);
      if (clip) return clip.display_name;
    }
    return 'nothing';
  };
  const accessibility = {
    screenReaderInstructions: { draggable: 'Drag this handle with the pointer to move the item.' },
    announcements: {
      onDragStart: ({ active }: { active: { id: string | number } }) => `Picked up ${nameOf(active.id)}.`,
      onDragOver: ({ active, over }: { active: { id: string | number }; over: { id: string | number } | null }) =>
        over ? `${nameOf(active.id)} is over ${nameOf(over.id)}.` : `${nameOf(active.id)} is over no item.`,
      onDragEnd: ({ active, over }: { active: { id: string | number }; over: { id: string | number } | null }) =>
        over ? `${nameOf(active.id)} was dropped on ${nameOf(over.id)}.` : `${nameOf(active.id)} was dropped.`,
      onDragCancel: ({ active }: { active: { id: string | number } }) => `Moving ${nameOf(active.id)} was cancelled.`,
    },
  };

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    const drop = resolveDrop(sections, String(active.id), over ? String(over.id) : null);
    if (drop?.kind === 'sections') props.onReorderSections(drop.sections);
    else if (drop?.kind === 'clips') props.onReorderClips(drop.sectionId, drop.clips);
  };

  return (
    <DndContext
      sensors={sensors}
      collisionDetection={closestCenter}
      onDragEnd={onDragEnd}
      accessibility={accessibility}
    >
      <div
        data-testid="board"
        className="flex min-h-0 flex-1 items-start gap-4 overflow-x-auto overflow-y-hidden p-4"
      >
        <SortableContext items={sections.map((s) => s.id)} strategy={horizontalListSortingStrategy}>
          {sections.map((section) => (
            <SectionColumn
              key={section.id}
              section={section}
              onRename={(name) => props.onRenameSection(section.id, name)}
              onRemove={() => props.onRemoveSection(section.id)}
              onAddClips={() => props.onAddClips(section.id)}
              onRemoveClip={(clipId) => props.onRemoveClip(section.id, clipId)}
              onPreviewClip={props.onPreviewClip}
            />
          ))}
        </SortableContext>
        <AddSectionTile
          onAdd={props.onAddSection}
          showTooltip={props.showAddSectionTooltip}
          onTooltipDismiss={props.onAddSectionTooltipDismiss}
        />
      </div>
    </DndContext>
  );
}
