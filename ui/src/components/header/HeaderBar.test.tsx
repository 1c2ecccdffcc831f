import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, test, vi } from 'vitest';
import { installFakeBridge, callsOf } from '../../test/fakeBridge';
import { FfmpegBadge } from './FfmpegBadge';
import { HeaderBar } from './HeaderBar';

function renderHeader(over: { projectName?: string; combinationCount?: number; version?: string } = {}) {
  const props = {
    onProjectNameChange: vi.fn(),
    onSave: vi.fn(),
    onLoad: vi.fn(),
    onSettingsOpen: vi.fn(),
    onExportCsv: vi.fn(),
  };
  render(
    <HeaderBar
      projectName={over.projectName ?? 'Untitled Project'}
      combinationCount={over.combinationCount ?? 0}
      badge={<FfmpegBadge version={over.version ?? ''} />}
      {...props}
    />,
  );
  return props;
}

test('Export CSV is offered only while there are combinations', () => {
  renderHeader({ combinationCount: 0 });
  expect(screen.queryByRole('button', { name: 'Export CSV' })).toBeNull();
  screen.getByRole('button', { name: 'Save' });
  renderHeader({ combinationCount: 4 });
  expect(screen.getByRole('button', { name: 'Export CSV' })).toBeInTheDocument();
});

test('the buttons call their actions', async () => {
  const props = renderHeader({ combinationCount: 1 });
  for (const name of ['Export CSV', 'Save', 'Load', 'Settings']) await userEvent.click(screen.getByRole('button', { name }));
  expect(props.onExportCsv).toHaveBeenCalledTimes(1);
  expect(props.onSave).toHaveBeenCalledTimes(1);
  expect(props.onLoad).toHaveBeenCalledTimes(1);
  expect(props.onSettingsOpen).toHaveBeenCalledTimes(1);
});

test.each([
  ['', false],
  ['not found', true],
  ['6.1.1-3', true],
])('badge for version "%s" shown: %s', (version, shown) => {
  renderHeader({ version });
  expect(screen.queryByTestId('ffmpeg-badge') !== null).toBe(shown);
});

describe('project name', () => {
  test.each([
    ['blanks around are dropped', '  Spring Ads {Enter}', 'Spring Ads'],
    ['a blank name is the default', '   {Enter}', 'Untitled Project'],
  ])('%s', async (_, typed, stored) => {
    const props = renderHeader({ projectName: 'Old' });
    await userEvent.click(screen.getByRole('button', { name: 'Old' }));
    const field = screen.getByRole('textbox', { name: 'Project name' });
    expect(field).toHaveFocus();
    await userEvent.clear(field);
    await userEvent.type(field, typed);
    expect(props.onProjectNameChange).toHaveBeenCalledWith(stored);
  });

  test('Escape keeps the old name; the check mark commits', async () => {
    const props = renderHeader({ projectName: 'Old' });
    await userEvent.click(screen.getByRole('button', { name: 'Old' }));
    await userEvent.type(screen.getByRole('textbox'), 'er{Escape}');
    expect(props.onProjectNameChange).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole('button', { name: 'Old' }));
    await userEvent.type(screen.getByRole('textbox'), 'er');
    await userEvent.click(screen.getByRole('button', { name: 'Save project name' }));
    expect(props.onProjectNameChange).toHaveBeenCalledWith('Older');
  });
});

test('Help shows the text and both links; the mail link goes to the system; Close shuts it', async () => {
  const fake = installFakeBridge({ 'plugin:shell|open': null });
  renderHeader();
  await userEvent.click(screen.getByRole('button', { name: 'Help' }));
  const dialog = screen.getByRole('dialog', { name: 'Help' });
  expect(dialog).toHaveTextContent(
    'Montavo is a modular video ad generator. Combine clips from multiple sections into every possible combination.',
  );
  const [site, mail] = screen.getAllByRole('link');
  expect(site).toHaveAttribute('target', '_blank');
  expect(site).toHaveAttribute('rel', 'noopener noreferrer');
  expect(site.textContent).toBe(new URL(site.getAttribute('href')!).hostname);
  expect(mail.getAttribute('href')).toBe(`mailto:${mail.textContent}`);
  await userEvent.click(mail);
  expect(callsOf(fake, 'plugin:shell|open')).toEqual([{ path: `mailto:${mail.textContent}` }]);
  await userEvent.click(screen.getByRole('button', { name: 'Close' }));
  expect(screen.queryByRole('dialog')).toBeNull();
});
