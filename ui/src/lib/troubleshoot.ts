import { openUrl } from './bridge';
import type { CompletePayload } from '../types';

// The support address is a build setting: VITE_SUPPORT_EMAIL at build time overrides it.
export const SUPPORT_EMAIL: string =
  (import.meta.env.VITE_SUPPORT_EMAIL as string | undefined) || 'support@montavo.app';

export const TROUBLESHOOT_SUBJECT = 'Montavo \u2014 Generation Error Report';

export function buildTroubleshootBody(
  result: CompletePayload | null,
  ffmpegVersion: string,
  platform: string,
): string {
  const details = result ? result.errors.join('\n') : '';
  const failed = result ? result.failed_count : 0;
  const total = failed + (result ? result.records.length : 0);
  const version = ffmpegVersion ? `FFmpeg ${ffmpegVersion}` : 'unknown';
  const lines = [
    'Hi Montavo team,',
    '',
    'I encountered errors during video generation.',
    '',
    `Failed: ${failed} of ${total} combination(s)`,
    '',
    'Error details:',
    details,
    '',
    `Platform: ${platform}`,
    `App version: ${version}`,
    '',
    'Steps to reproduce:',
    '(please describe what you did)',
  ];
  return lines.map((line) => line + '\n').join('');
}

/** Lone surrogates cannot be encoded as UTF-8; they stand for U+FFFD like other broken text. */
function wellFormed(text: string): string {
  return text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}

// encodeURIComponent leaves exactly A-Z a-z 0-9 - _ . ! ~ * ' ( ) unencoded.
export function buildTroubleshootMailUrl(
  result: CompletePayload | null,
  ffmpegVersion: string,
  platform: string,
  address: string = SUPPORT_EMAIL,
): string {
  const body = buildTroubleshootBody(result, ffmpegVersion, platform);
  return (
    `mailto:${address}?subject=${encodeURIComponent(TROUBLESHOOT_SUBJECT)}` +
    `&body=${encodeURIComponent(wellFormed(body))}`
  );
}

/** The platform text the webview reports. */
export function platformText(): string {
  return typeof navigator === 'undefined' ? '' : navigator.platform || navigator.userAgent;
}

/** Hands the report to the system's mail program; a refusal is left unhandled on purpose. */
export function openTroubleshootMail(result: CompletePayload | null, ffmpegVersion: string): Promise<void> {
  return openUrl(buildTroubleshootMailUrl(result, ffmpegVersion, platformText()));
}
