import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { expect, test, vi } from 'vitest';
import { AddSectionTile } from './AddSectionTile';

const HINT = 'Sections are clip groups — Hook, Body, CTA. Montavo generates every combination.';

/** The tile wired as the page wires it: dismissing saves the flag, so the hint is no longer due. */
function renderTile(initiallyDue: boolean) {
  const onAdd = vi.fn();
  const onDismiss = vi.fn();
  function Harness() {
    const [due, setDue] = useState(initiallyDue);
    return (
      <>
        <AddSectionTile
          onAdd={onAdd}
          showTooltip={due}
          onTooltipDismiss={() => {
            onDismiss();
            setDue(false);
          }}
        />
        <button type="button">elsewhere</button>
      </>
    );
  }
  render(<Harness />);
  const tile = screen.getByRole('button', { name: 'Add Section' });
  return { onAdd, onDismiss, tile };
}

test('without a due hint every click adds a section', async () => {
  const { onAdd, tile } = renderTile(false);
  await userEvent.click(tile);
  await userEvent.click(tile);
  expect(onAdd).toHaveBeenCalledTimes(2);
  expect(screen.queryByText(HINT)).toBeNull();
});

test('with the hint due the first click only opens it; "Got it" adds one section and closes it for good', async () => {
  const { onAdd, onDismiss, tile } = renderTile(true);
  await userEvent.click(tile);
  expect(screen.getByText(HINT)).toBeInTheDocument();
  expect(onAdd).not.toHaveBeenCalled();
  await userEvent.click(screen.getByRole('button', { name: 'Got it' }));
  expect(onAdd).toHaveBeenCalledTimes(1);
  expect(onDismiss).toHaveBeenCalledTimes(1);
  expect(screen.queryByText(HINT)).toBeNull();
  await userEvent.click(tile);
  expect(onAdd).toHaveBeenCalledTimes(2);
  expect(screen.queryByText(HINT)).toBeNull();
});

test.each([
  ['Escape', async () => userEvent.keyboard('{Escape}')],
  ['a click outside', async () => userEvent.click(screen.getByRole('button', { name: 'elsewhere' }))],
])('%s closes the hint without adding a section', async (_, close) => {
  const { onAdd, onDismiss, tile } = renderTile(true);
  await userEvent.click(tile);
  await close();
  expect(screen.queryByText(HINT)).toBeNull();
  expect(onDismiss).toHaveBeenCalledTimes(1);
  expect(onAdd).not.toHaveBeenCalled();
});

test('a second click on the tile while the hint is open closes it and adds', async () => {
  const { onAdd, onDismiss, tile } = renderTile(true);
  await userEvent.click(tile);
  await userEvent.click(tile);
  expect(screen.queryByText(HINT)).toBeNull();
  expect(onDismiss).toHaveBeenCalledTimes(1);
  expect(onAdd).toHaveBeenCalledTimes(1);
});
