import { useCallback, useEffect, useRef, useState } from 'react';
import { commands, errorText } from '../lib/bridge';
import { loadDemoProject as putDemoOnBoard, type DemoTarget } from '../lib/demo';
import { defaultOnboardingState, type OnboardingState } from '../types';

/**
 * The four onboarding flags, the demo loader and the marks. The flags live in the back end;
 * every change is kept at once and then saved whole.
 */
export function useOnboarding(
  setSections: DemoTarget['setSections'],
  setSettings: DemoTarget['setSettings'],
  setProjectName: DemoTarget['setProjectName'],
) {
  const [state, setState] = useState<OnboardingState>(defaultOnboardingState);
  const [loaded, setLoaded] = useState(false);
  const [demoLoading, setDemoLoading] = useState(false);

  // The flags of this moment, for steps that finish after other changes were made.
  const stateRef = useRef(state);
  const demoLoadingRef = useRef(false);
  // Set when the user loads a project while the demo is still being built.
  const projectLoadedRef = useRef(false);
  const targetRef = useRef<DemoTarget>({ setSections, setSettings, setProjectName });
  targetRef.current = { setSections, setSettings, setProjectName };

  useEffect(() => {
    let live = true;
    commands.readOnboardingState().then(
      (read) => {
        if (!live) return;
        const next = { ...defaultOnboardingState, ...read };
        stateRef.current = next;
        setState(next);
        setLoaded(true);
      },
      () => {
        if (live) setLoaded(true);
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const persist = useCallback((next: OnboardingState) => {
    stateRef.current = next;
    setState(next);
    commands.saveOnboardingState(next).catch((e) => {
      console.error('Failed to persist onboarding state:', errorText(e));
    });
  }, []);

  const markDemoGenerated = useCallback(() => {
    persist({ ...stateRef.current, demo_generated: true });
  }, [persist]);

  const markAddSectionTooltipShown = useCallback(() => {
    persist({ ...stateRef.current, add_section_tooltip_shown: true });
  }, [persist]);

  const markOwnProjectStarted = useCallback(() => {
    if (stateRef.current.own_project_started) return;
    persist({ ...stateRef.current, own_project_started: true });
  }, [persist]);

  /** `onDone` learns whether the demo is on the board before `demoLoading` drops. */
  const loadDemoProject = useCallback(async (onDone?: (ok: boolean) => void) => {
    // The ref stops a second load that starts before React has shown the first.
    if (demoLoadingRef.current) return;
    let ok = false;
    demoLoadingRef.current = true;
    projectLoadedRef.current = false;
    setDemoLoading(true);
    try {
      const shown = await putDemoOnBoard(targetRef.current, () => !projectLoadedRef.current);
      ok = true;
      if (shown) {
        persist({ ...stateRef.current, demo_loaded: true });
      } else {
        // The user loaded a project of their own meanwhile: that ends the demo stage.
        persist({ ...stateRef.current, demo_loaded: true, own_project_started: true });
      }
    } catch (e) {
      console.error('Failed to load demo project:', errorText(e));
    } finally {
      onDone?.(ok);
      demoLoadingRef.current = false;
      setDemoLoading(false);
    }
  }, [persist]);

  const isDemoProject = state.demo_loaded && !state.own_project_started;
  const isDemoRef = useRef(isDemoProject);
  isDemoRef.current = isDemoProject;

  /**
   * The header's Load with its onboarding step: a load started while the demo was on the board
   * ends the demo stage, whether a project was loaded or the dialog cancelled. A refused load
   * rejects as before and marks nothing.
   */
  const loadWithOnboarding = useCallback(
    async (loadProject: () => Promise<boolean>) => {
      const wasDemo = isDemoRef.current;
      const didLoad = await loadProject();
      if (didLoad && demoLoadingRef.current) projectLoadedRef.current = true;
      if (wasDemo) markOwnProjectStarted();
    },
    [markOwnProjectStarted],
  );

  return {
    state,
    loaded,
    demoLoading,
    isDemoProject,
    showDemoBanner: isDemoProject && !state.demo_generated,
    showAddSectionTooltip: state.own_project_started && !state.add_section_tooltip_shown,
    loadDemoProject,
    markDemoGenerated,
    markAddSectionTooltipShown,
    markOwnProjectStarted,
    loadWithOnboarding,
  };
}

export type OnboardingModel = ReturnType<typeof useOnboarding>;

/**
 * The automatic demo load: once the flags are read and no load is under way, the demo comes
 * when it was never put on the board, or when the board is empty and the user has not moved on.
 * A failed load (demo files missing) is tried again only once the flags or the board change,
 * not in a tight loop.
 */
export function useAutoDemoLoad(onboarding: OnboardingModel, sectionCount: number) {
  const { loaded, demoLoading, loadDemoProject } = onboarding;
  const { demo_loaded, own_project_started } = onboarding.state;
  const failedFor = useRef<string | null>(null);
  useEffect(() => {
    if (!loaded || demoLoading) return;
    const situation = `${demo_loaded}|${own_project_started}|${sectionCount}`;
    if (failedFor.current === situation) return;
    if (!demo_loaded || (!own_project_started && sectionCount === 0)) {
      void loadDemoProject((ok) => {
        failedFor.current = ok ? null : situation;
      });
    }
  }, [loaded, demoLoading, demo_loaded, own_project_started, sectionCount, loadDemoProject]);
}
