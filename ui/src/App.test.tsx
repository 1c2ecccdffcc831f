import { render, screen } from '@testing-library/react';
import App from './App';
import { installFakeBridge } from './test/fakeBridge';

test('renders the header and an empty board', async () => {
  installFakeBridge({ get_ffmpeg_version: '6.1' });
  render(<App />);
  expect(screen.getByText('Untitled Project')).toBeInTheDocument();
  expect(screen.getByText('Add Section')).toBeInTheDocument();
  expect(await screen.findByTestId('ffmpeg-badge')).toBeInTheDocument();
});
