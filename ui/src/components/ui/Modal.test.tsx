import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { expect, test } from 'vitest';
import { Modal } from './Modal';

function Harness() {
  const [open, setOpen] = useState(true);
  return (
    <>
      <span data-testid="state">{open ? 'open' : 'closed'}</span>
      <Modal open={open} onOpenChange={setOpen} title="Title">
        <p>Body</p>
      </Modal>
    </>
  );
}

test.each([
  ['Escape', () => userEvent.keyboard('{Escape}')],
  ['the Close control', () => userEvent.click(screen.getByRole('button', { name: 'Close' }))],
  ['a click on the overlay', () => userEvent.click(screen.getByTestId('modal-overlay'))],
])('%s closes the dialog', async (_, close) => {
  render(<Harness />);
  expect(screen.getByRole('dialog', { name: 'Title' })).toHaveTextContent('Body');
  await close();
  expect(screen.getByTestId('state')).toHaveTextContent('closed');
  expect(screen.queryByRole('dialog')).toBeNull();
});
