import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Board } from './components/board/Board';
import { FfmpegBadge } from './components/header/FfmpegBadge';
import { HeaderBar } from './components/header/HeaderBar';
import { useGeneration } from './hooks/useGeneration';
import { useProject } from './hooks/useProject';
import { commands } from './lib/bridge';
import type { ClipEntry, CompletePayload } from './types';
// [page2] imports: useOnboarding, DemoBanner, GenerateBar, GenerationErrorsDialog, SettingsDialog,
// ClipPreviewDialog, exportRecordsCsv.

export default function App() {
  const project = useProject();
  const generation = useGeneration();
  // [page2] const onboarding = useOnboarding(project.setSections, project.setSettings, project.setProjectName);

  const { projectName, sections, settings, combinationCount } = project;
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [previewTarget, setPreviewTarget] = useState<ClipEntry | null>(null);
  const [ffmpegVersion, setFfmpegVersion] = useState('');
  const [errorsOpen, setErrorsOpen] = useState(false);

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
      // [page2] if (onboarding.isDemoProject && result.total_generated > 0) onboarding.markDemoGenerated();
    }
    lastResult.current = result;
  }, [generation.result]);

  const handleLoad = useCallback(async () => {
    // [page2] const wasDemo = onboarding.isDemoProject;
    await project.loadProject();
    // [page2] if (wasDemo) onboarding.markOwnProjectStarted();
  }, [project.loadProject]);

  const handlePlannedCsv = useCallback(async () => {
    const records = generation.buildPreGenerationRecords(sections, settings);
    if (records.length === 0) return;
    // [page2] await exportRecordsCsv(records, projectName);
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

  // [page2] drop this line once the slots below are filled.
  void [canGenerate, hasMismatchedClips, settingsOpen, errorsOpen, handleGenerate, handleSaveTrim];

  return (
    <div className="flex h-full flex-col overflow-hidden bg-background text-foreground">
      <HeaderBar
        projectName={projectName}
        onProjectNameChange={project.setProjectName}
        onSave={project.saveProject}
        onLoad={handleLoad}
        onSettingsOpen={() => setSettingsOpen(true)}
        onExportCsv={handlePlannedCsv}
        combinationCount={combinationCount}
        badge={<FfmpegBadge version={ffmpegVersion} />}
      />

      {/* [page2] demo banner: {onboarding.showDemoBanner && <DemoBanner />} */}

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
        showAddSectionTooltip={false /* [page2] onboarding.showAddSectionTooltip */}
        onAddSectionTooltipDismiss={() => {} /* [page2] onboarding.markAddSectionTooltipShown */}
      />

      {/* [page2] generate bar: <GenerateBar combinationCount={combinationCount} canGenerate={canGenerate}
            status={generation.status} progress={generation.progress} result={generation.result}
            error={generation.error} onGenerate={handleGenerate} onCancel={generation.cancel}
            onReset={generation.reset} onExportCsv={...exportRecordsCsv(result.records, projectName)} /> */}

      {/* [page2] dialogs:
          <SettingsDialog open={settingsOpen} onOpenChange={setSettingsOpen} settings={settings}
            onSettingsChange={project.setSettings} hasMismatchedClips={hasMismatchedClips} />
          <ClipPreviewDialog clip={previewTarget} open={previewTarget !== null}
            onOpenChange={(open) => { if (!open) setPreviewTarget(null); }} onSaveTrim={handleSaveTrim} />
          <GenerationErrorsDialog open={errorsOpen} onOpenChange={setErrorsOpen}
            result={generation.result} ffmpegVersion={ffmpegVersion} /> */}
    </div>
  );
}
