import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Board } from './components/board/Board';
import { FfmpegBadge } from './components/header/FfmpegBadge';
import { FileErrorDialog, type FileError } from './components/header/FileErrorDialog';
import { HeaderBar } from './components/header/HeaderBar';
import { useGeneration } from './hooks/useGeneration';
import { useProject } from './hooks/useProject';
import { commands, errorText } from './lib/bridge';
import type { ClipEntry, CompletePayload } from './types';
import { ClipPreviewDialog } from './components/ClipPreviewDialog';
import { DemoBanner } from './components/DemoBanner';
import { GenerateBar } from './components/GenerateBar';
import { GenerationErrorsDialog } from './components/GenerationErrorsDialog';
import { SettingsDialog } from './components/SettingsDialog';
import { useAutoDemoLoad, useOnboarding } from './hooks/useOnboarding';
import { exportRecordsCsv } from './lib/csv';

export default function App() {
  const project = useProject();
  const generation = useGeneration();
  const onboarding = useOnboarding(project.setSections, project.setSettings, project.setProjectName);

  const { projectName, sections, settings, combinationCount } = project;
  useAutoDemoLoad(onboarding, sections.length);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [previewTarget, setPreviewTarget] = useState<ClipEntry | null>(null);
  const [ffmpegVersion, setFfmpegVersion] = useState('');
  const [errorsOpen, setErrorsOpen] = useState(false);
  const [fileError, setFileError] = useState<FileError | null>(null);

  useEffect(() => {
    // A refusal is left alone: the badge simply stays hidden.
    commands.getFfmpegVersion().then(setFfmpegVersion);
  }, []);

  const canGenerate = combinationCount > 0 && settings.naming_pattern.includes('{index}');
  const hasMismatchedClips = useMemo(
    () =>
      sections.some((s) =>
        s.clips.some(
          (c) => c.info != null && (c.info.width !== settings.target_width || c.info.height !== settings.target_height),
        ),
      ),
    [sections, settings.target_width, settings.target_height],
  );

  // React once to each new run result.
  const lastResult = useRef<CompletePayload | null>(null);
  useEffect(() => {
    const result = generation.result;
    if (result !== null && result !== lastResult.current) {
      if (result.failed_count > 0) setErrorsOpen(true);
      if (onboarding.isDemoProject && result.total_generated > 0) onboarding.markDemoGenerated();
    }
    lastResult.current = result;
  }, [generation.result]);

  // A project that silently failed to save would be lost when the window closes: say so.
  const handleSave = useCallback(async () => {
    try {
      await project.saveProject();
    } catch (e) {
      console.error('Failed to save project:', errorText(e));
      setFileError({ title: 'Could not save the project', text: errorText(e) });
    }
  }, [project.saveProject]);

  const handleLoad = useCallback(async () => {
    try {
      await onboarding.loadWithOnboarding(project.loadProject);
    } catch (e) {
      console.error('Failed to load project:', errorText(e));
      setFileError({ title: 'Could not open the project', text: errorText(e) });
    }
  }, [project.loadProject, onboarding.loadWithOnboarding]);

  const handlePlannedCsv = useCallback(async () => {
    const records = generation.buildPreGenerationRecords(sections, settings);
    if (records.length === 0) return;
    await exportRecordsCsv(records, projectName);
  }, [generation.buildPreGenerationRecords, sections, settings, projectName]);

  const handleGenerate = useCallback(() => {
    if (settings.output_dir === '') {
      setSettingsOpen(true);
      return;
    }
    void generation.generate(sections, settings);
  }, [generation.generate, sections, settings]);

  const handleSaveTrim = useCallback(
    (start?: number | null, end?: number | null) => {
      if (!previewTarget) return;
      project.updateClipTrim(previewTarget.id, start, end);
      setPreviewTarget((prev) => {
        if (!prev) return prev;
        const next = { ...prev };
        if (start == null) delete next.trim_start_secs;
        else next.trim_start_secs = start;
        if (end == null) delete next.trim_end_secs;
        else next.trim_end_secs = end;
        return next;
      });
    },
    [previewTarget, project.updateClipTrim],
  );

  return (
    <div className="flex h-full flex-col overflow-hidden bg-background text-foreground">
      <HeaderBar
        projectName={projectName}
        onProjectNameChange={project.setProjectName}
        onSave={handleSave}
        onLoad={handleLoad}
        onSettingsOpen={() => setSettingsOpen(true)}
        onExportCsv={handlePlannedCsv}
        combinationCount={combinationCount}
        badge={<FfmpegBadge version={ffmpegVersion} />}
      />

      {onboarding.showDemoBanner && <DemoBanner />}

      <Board
        sections={sections}
        onRenameSection={project.renameSection}
        onRemoveSection={project.removeSection}
        onAddClips={project.addClipsToSection}
        onRemoveClip={project.removeClip}
        onPreviewClip={setPreviewTarget}
        onReorderSections={project.reorderSections}
        onReorderClips={project.reorderClips}
        onAddSection={project.addSection}
        showAddSectionTooltip={onboarding.showAddSectionTooltip}
        onAddSectionTooltipDismiss={onboarding.markAddSectionTooltipShown}
      />

      <GenerateBar
        combinationCount={combinationCount}
        canGenerate={canGenerate}
        status={generation.status}
        progress={generation.progress}
        result={generation.result}
        error={generation.error}
        onGenerate={handleGenerate}
        onCancel={() => void generation.cancel()}
        onReset={generation.reset}
        onExportCsv={() => {
          const records = generation.result?.records ?? [];
          if (records.length > 0) void exportRecordsCsv(records, projectName);
        }}
      />

      <SettingsDialog
        open={settingsOpen}
        onOpenChange={setSettingsOpen}
        settings={settings}
        onSettingsChange={project.setSettings}
        hasMismatchedClips={hasMismatchedClips}
      />
      <ClipPreviewDialog
        clip={previewTarget}
        open={previewTarget !== null}
        onOpenChange={(open) => {
          if (!open) setPreviewTarget(null);
        }}
        onSaveTrim={handleSaveTrim}
      />
      <GenerationErrorsDialog
        open={errorsOpen}
        onOpenChange={setErrorsOpen}
        result={generation.result}
        ffmpegVersion={ffmpegVersion}
      />
      <FileErrorDialog error={fileError} onClose={() => setFileError(null)} />
    </div>
  );
}
