import { Check, CircleHelp, FileSpreadsheet, FolderOpen, Save, Settings } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { useInlineRename } from '../../hooks/useInlineRename';
import { DEFAULT_PROJECT_NAME } from '../../types';
import { Button } from '../ui/Button';
import { HelpDialog } from './HelpDialog';

export interface HeaderBarProps {
  projectName: string;
  onProjectNameChange: (name: string) => void;
  onSave: () => void;
  onLoad: () => void;
  onSettingsOpen: () => void;
  onExportCsv: () => void;
  combinationCount: number;
  badge?: ReactNode;
}

export function HeaderBar({
  projectName,
  onProjectNameChange,
  onSave,
  onLoad,
  onSettingsOpen,
  onExportCsv,
  combinationCount,
  badge,
}: HeaderBarProps) {
  const { editing, draft, setDraft, startEditing, commit, onKeyDown } = useInlineRename(
    projectName,
    onProjectNameChange,
    DEFAULT_PROJECT_NAME,
  );
  const [helpOpen, setHelpOpen] = useState(false);

  return (
    <header className="flex shrink-0 items-center justify-between gap-4 border-b border-border bg-card px-4 py-3">
      <div className="flex min-w-0 items-center gap-2.5">
        <span className="h-2.5 w-2.5 shrink-0 rounded-full bg-accent" />
        {editing ? (
          <div className="flex items-center gap-1">
            <input
              autoFocus
              aria-label="Project name"
              value={draft}
              onChange={(e) => setDraft(e.target.value)}
              onKeyDown={onKeyDown}
              className="h-8 w-56 rounded-md border border-input bg-background px-2 text-sm outline-none focus:border-accent"
            />
            <Button size="icon-sm" aria-label="Save project name" onClick={commit}>
              <Check className="h-4 w-4" />
            </Button>
          </div>
        ) : (
          <button
            type="button"
            onClick={startEditing}
            title="Rename project"
            className="truncate font-medium transition-colors hover:text-accent"
          >
            {projectName}
          </button>
        )}
      </div>

      <div className="flex shrink-0 items-center gap-1">
        {badge && <span className="mr-1 flex items-center">{badge}</span>}
        {combinationCount > 0 && (
          <Button size="sm" onClick={onExportCsv}>
            <FileSpreadsheet className="h-4 w-4" />
            Export CSV
          </Button>
        )}
        <Button size="sm" onClick={onSave}>
          <Save className="h-4 w-4" />
          Save
        </Button>
        <Button size="sm" onClick={onLoad}>
          <FolderOpen className="h-4 w-4" />
          Load
        </Button>
        <Button size="sm" onClick={onSettingsOpen}>
          <Settings className="h-4 w-4" />
          Settings
        </Button>
        <Button size="icon-sm" aria-label="Help" onClick={() => setHelpOpen(true)}>
          <CircleHelp className="h-4 w-4" />
        </Button>
      </div>
      <HelpDialog open={helpOpen} onOpenChange={setHelpOpen} />
    </header>
  );
}
