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

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    const drop = resolveDrop(sections, String(active.id), over ? String(over.id) : null);
    if (drop?.kind === 'sections') props.onReorderSections(drop.sections);
    else if (drop?.kind === 'clips') props.onReorderClips(drop.sectionId, drop.clips);
  };

  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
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
