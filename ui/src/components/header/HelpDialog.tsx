import { Globe, Mail } from 'lucide-react';
import type { MouseEvent } from 'react';
import { errorText, openUrl } from '../../lib/bridge';
import { Modal } from '../ui/Modal';

// Build settings: VITE_SITE_URL and VITE_CONTACT_EMAIL at build time override these.
export const SITE_URL: string = (import.meta.env.VITE_SITE_URL as string | undefined) || 'https://montavo.app';
export const CONTACT_EMAIL: string =
  (import.meta.env.VITE_CONTACT_EMAIL as string | undefined) || 'hello@montavo.app';

function siteDomain(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return url;
  }
}

export function HelpDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  // The webview cannot follow a mailto: link itself; hand it to the system's mail program.
  const openMail = (e: MouseEvent<HTMLAnchorElement>) => {
    e.preventDefault();
    openUrl(`mailto:${CONTACT_EMAIL}`).catch((err) => console.error('Failed to open mail link:', errorText(err)));
  };

  return (
    <Modal open={open} onOpenChange={onOpenChange} title="Help" className="max-w-sm">
      <p className="text-sm text-muted-foreground">
        Montavo is a modular video ad generator. Combine clips from multiple sections into every possible combination.
      </p>
      <div className="flex flex-col gap-2 text-sm">
        <a
          href={SITE_URL}
          target="_blank"
          rel="noopener noreferrer"
          className="inline-flex items-center gap-2 text-accent hover:underline"
        >
          <Globe className="h-4 w-4" />
          {siteDomain(SITE_URL)}
        </a>
        <a
          href={`mailto:${CONTACT_EMAIL}`}
          onClick={openMail}
          className="inline-flex items-center gap-2 text-accent hover:underline"
        >
          <Mail className="h-4 w-4" />
          {CONTACT_EMAIL}
        </a>
      </div>
    </Modal>
  );
}
