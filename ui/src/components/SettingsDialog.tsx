import { FolderOpen, ImageIcon, X } from 'lucide-react';
import { dialogPaths, errorText, localFileUrl, openDialog } from '../lib/bridge';
import { cn } from '../lib/cn';
import { fileNameOf, parseSizeField, shortenPosterName } from '../lib/settingsFields';
import type { NamingMode, ProjectSettings, ScaleMode } from '../types';
import { AudioPanel } from './AudioPanel';
import { Button } from './ui/Button';
import { Modal } from './ui/Modal';
import { PickFileButton } from './ui/PickFileButton';

export const resolutionPresets: ReadonlyArray<{ label: string; width: number; height: number }> = [
  { label: '1080p (1920x1080)', width: 1920, height: 1080 },
  { label: '720p (1280x720)', width: 1280, height: 720 },
  { label: '4K (3840x2160)', width: 3840, height: 2160 },
  { label: 'Square (1080x1080)', width: 1080, height: 1080 },
  { label: '9:16 (1080x1920)', width: 1080, height: 1920 },
];

export const IMAGE_FILTER = { name: 'Image', extensions: ['jpg', 'jpeg', 'png', 'webp', 'bmp'] };

export interface SettingsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  settings: ProjectSettings;
  /**
   * Receives each edit as a change of the latest settings: a pick lands after its native dialog
   * closes, and must not undo what changed meanwhile (Add Clips and the demo set the size).
   */
  onSettingsChange: (update: (current: ProjectSettings) => ProjectSettings) => void;
  hasMismatchedClips: boolean;
}

async function pickOne(options: Parameters<typeof openDialog>[0]): Promise<string | null> {
  try {
    const [path] = dialogPaths(await openDialog(options));
    return path ?? null;
  } catch (e) {
    console.error('Failed to open file dialog:', errorText(e));
    return null;
  }
}

export function SettingsDialog({ open, onOpenChange, settings, onSettingsChange, hasMismatchedClips }: SettingsDialogProps) {
  const set = <K extends keyof ProjectSettings>(key: K, value: ProjectSettings[K]) =>
    onSettingsChange((current) => ({ ...current, [key]: value }));

  const chooseFolder = async () => {
    const dir = await pickOne({ directory: true, multiple: false });
    if (dir) set('output_dir', dir);
  };
  const chooseImage = async () => {
    const image = await pickOne({ multiple: false, filters: [IMAGE_FILTER] });
    if (image) set('thumbnail_path', image);
  };

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      title="Settings"
      className="max-w-lg"
      footer={
        <div className="flex w-full justify-end border-t border-border pt-4">
          <Button variant="primary" onClick={() => onOpenChange(false)}>
            Done
          </Button>
        </div>
      }
    >
      <div className="-mr-2 max-h-[80vh] space-y-6 overflow-y-auto pr-2" data-testid="settings-body">
        <Field label="Output Directory">
          <div className="flex gap-2">
            <input
              readOnly
              aria-label="Output Directory"
              value={settings.output_dir}
              placeholder="Select output directory..."
              className="h-9 min-w-0 flex-1 rounded-md border border-input bg-background px-3 text-sm outline-none placeholder:text-muted-foreground"
            />
            <Button variant="outline" size="icon" aria-label="Choose output directory" onClick={() => void chooseFolder()}>
              <FolderOpen className="h-4 w-4" />
            </Button>
          </div>
        </Field>

        <Field label="Video Thumbnail">
          {settings.thumbnail_path ? (
            <div className="flex items-center gap-3">
              <div className="relative aspect-video w-28 shrink-0 overflow-hidden rounded-md border border-border bg-black">
                <img src={localFileUrl(settings.thumbnail_path)} alt="Thumbnail" className="h-full w-full object-cover" />
                <button
                  type="button"
                  aria-label="Remove thumbnail"
                  onClick={() => set('thumbnail_path', null)}
                  className="absolute right-1 top-1 flex h-5 w-5 items-center justify-center rounded-full bg-black/70 text-white hover:bg-black"
                >
                  <X className="h-3 w-3" />
                </button>
              </div>
              <div className="min-w-0 space-y-1">
                <div className="truncate text-sm" title={settings.thumbnail_path}>
                  {shortenPosterName(fileNameOf(settings.thumbnail_path))}
                </div>
                <button type="button" onClick={() => void chooseImage()} className="text-xs text-accent hover:underline">
                  Change image
                </button>
              </div>
            </div>
          ) : (
            <PickFileButton onClick={() => void chooseImage()}>
              <ImageIcon className="h-4 w-4" />
              Select thumbnail image
            </PickFileButton>
          )}
          <p className="text-xs text-muted-foreground">
            Embedded as a poster image in all generated videos. JPG or PNG recommended.
          </p>
        </Field>

        <AudioPanel
          audioSettings={settings.audio_settings}
          onAudioSettingsChange={(update) =>
            onSettingsChange((current) => ({ ...current, audio_settings: update(current.audio_settings) }))
          }
        />

        <Field label="Naming Pattern">
          <Toggle<NamingMode>
            value={settings.naming_mode}
            options={[
              { value: 'template', label: 'Template' },
              { value: 'named', label: 'Named' },
            ]}
            onChange={(mode) => set('naming_mode', mode)}
          />
          {settings.naming_mode === 'template' ? (
            <>
              <input
                aria-label="Naming Pattern"
                value={settings.naming_pattern}
                placeholder="ad_{index}.mp4"
                onChange={(e) => set('naming_pattern', e.target.value)}
                className="h-9 w-full rounded-md border border-input bg-background px-3 font-mono text-sm outline-none placeholder:text-muted-foreground focus:border-accent"
              />
              {!settings.naming_pattern.includes('{index}') && (
                <p className="text-xs text-destructive" data-testid="pattern-warning">
                  Pattern must include <code>{'{index}'}</code> so each output file gets a unique name.
                </p>
              )}
              <p className="text-xs text-muted-foreground">
                Use <code>{'{index}'}</code> for number, <code>{'{sections}'}</code> for section-clip names
              </p>
            </>
          ) : (
            <>
              <div className="rounded-md bg-muted px-3 py-2 font-mono text-sm text-muted-foreground">
                Hook-ClipA_Body-ClipB_CTA-ClipC.mp4
              </div>
              <p className="text-xs text-muted-foreground">
                Files are named using section and clip names, e.g. SectionName-ClipFile joined with underscores.
              </p>
            </>
          )}
        </Field>

        <Field label="Output Resolution">
          <div className="grid grid-cols-2 gap-2">
            {resolutionPresets.map((p) => {
              const active = p.width === settings.target_width && p.height === settings.target_height;
              return (
                <Button
                  key={p.label}
                  size="sm"
                  variant={active ? 'primary' : 'outline'}
                  aria-pressed={active}
                  onClick={() => onSettingsChange((current) => ({ ...current, target_width: p.width, target_height: p.height }))}
                >
                  {p.label}
                </Button>
              );
            })}
          </div>
          <div className="flex items-center gap-2">
            <input
              type="number"
              aria-label="Width"
              value={settings.target_width}
              onChange={(e) => set('target_width', parseSizeField(e.target.value, 1920))}
              className="h-9 w-28 rounded-md border border-input bg-background px-3 text-sm outline-none focus:border-accent"
            />
            <span className="text-muted-foreground">x</span>
            <input
              type="number"
              aria-label="Height"
              value={settings.target_height}
              onChange={(e) => set('target_height', parseSizeField(e.target.value, 1080))}
              className="h-9 w-28 rounded-md border border-input bg-background px-3 text-sm outline-none focus:border-accent"
            />
          </div>
        </Field>

        {hasMismatchedClips && (
          <Field label="Scale Mode">
            <Toggle<ScaleMode>
              value={settings.scale_mode}
              options={[
                { value: 'fit', label: 'Fit' },
                { value: 'cover', label: 'Cover' },
              ]}
              onChange={(mode) => set('scale_mode', mode)}
            />
            <p className="text-xs text-muted-foreground">
              Fit adds black bars to preserve the full frame. Cover crops edges to fill the frame.
            </p>
          </Field>
        )}
      </div>
    </Modal>
  );
}

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <section className="space-y-2">
      <h3 className="text-sm font-medium">{label}</h3>
      {children}
    </section>
  );
}

function Toggle<T extends string>({
  value,
  options,
  onChange,
}: {
  value: T;
  options: Array<{ value: T; label: string }>;
  onChange: (value: T) => void;
}) {
  return (
    <div className="flex gap-2">
      {options.map((o) => (
        <Button
          key={o.value}
          size="sm"
          variant={o.value === value ? 'primary' : 'outline'}
          aria-pressed={o.value === value}
          className={cn('flex-1')}
          onClick={() => onChange(o.value)}
        >
          {o.label}
        </Button>
      ))}
    </div>
  );
}
