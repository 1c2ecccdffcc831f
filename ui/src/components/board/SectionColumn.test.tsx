import { DndContext } from '@dnd-kit/core';
import { SortableContext } from '@dnd-kit/sortable';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, test, vi } from 'vitest';
import type { SectionEntry } from '../../types';
import { SectionColumn } from './SectionColumn';

function renderColumn(section: SectionEntry) {
  const props = {
    onRename: vi.fn(),
    onRemove: vi.fn(),
    onAddClips: vi.fn(),
    onRemoveClip: vi.fn(),
    onPreviewClip: vi.fn(),
  };
  render(
    <DndContext>
      <SortableContext items={[section.id]}>
        <SectionColumn section={section} {...props} />
      </SortableContext>
    </DndContext>,
  );
  return props;
}

const hook: SectionEntry = { id: 'section_1_1', name: 'Hook', clips: [] };

test('an empty section shows its hints and a zero count; the footer adds clips; trash removes', async () => {
  const props = renderColumn(hook);
  expect(screen.getByText('No clips yet')).toBeInTheDocument();
  expect(screen.getByText('Click below to add videos')).toBeInTheDocument();
  expect(screen.getByTestId('clip-count')).toHaveTextContent('0');
  await userEvent.click(screen.getByRole('button', { name: 'Add Clips' }));
  await userEvent.click(screen.getByRole('button', { name: 'Delete section' }));
  expect(props.onAddClips).toHaveBeenCalledTimes(1);
  expect(props.onRemove).toHaveBeenCalledTimes(1);
});

describe('renaming', () => {
  test.each([
    ['Enter stores the name without surrounding blanks', '  Opening  {Enter}', 'Opening'],
    ['blanks keep the old name', '   {Enter}', 'Hook'],
  ])('%s', async (_, typed, stored) => {
    const props = renderColumn(hook);
    await userEvent.click(screen.getByRole('button', { name: 'Rename section' }));
    const field = screen.getByRole('textbox', { name: 'Section name' });
    expect(field).toHaveFocus();
    expect(field).toHaveValue('Hook');
    await userEvent.clear(field);
    await userEvent.type(field, typed);
    expect(props.onRename).toHaveBeenCalledWith(stored);
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  test('the check mark commits', async () => {
    const props = renderColumn(hook);
    await userEvent.click(screen.getByRole('button', { name: 'Rename section' }));
    await userEvent.type(screen.getByRole('textbox'), ' 2');
    await userEvent.click(screen.getByRole('button', { name: 'Save section name' }));
    expect(props.onRename).toHaveBeenCalledWith('Hook 2');
  });

  test('Escape drops the edit; leaving the field keeps editing', async () => {
    const props = renderColumn(hook);
    await userEvent.click(screen.getByRole('button', { name: 'Rename section' }));
    await userEvent.type(screen.getByRole('textbox'), 'xyz');
    await userEvent.tab();
    expect(screen.getByRole('textbox')).toHaveValue('Hookxyz');
    await userEvent.type(screen.getByRole('textbox'), '{Escape}');
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.getByText('Hook')).toBeInTheDocument();
    expect(props.onRename).not.toHaveBeenCalled();
  });
});
