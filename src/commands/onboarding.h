#pragma once
// First-use state ("onboarding.json" in the per-user data folder), the demo clips and the demo
// project's output folder.

#include <filesystem>
#include <string>

#include "app_state.h"
#include "records.h"
#include "util/result.h"

namespace montavo::commands {

inline constexpr const char* kOnboardingFileName = "onboarding.json";
inline constexpr const char* kDemoOutputFolderName = "montavo_demo_output";

// Never fails: a missing, unreadable or damaged file reads as all flags false.
OnboardingState read_onboarding_state(const AppHandle& app);

Result<void> save_onboarding_state(const AppHandle& app, const OnboardingState& state);

// The path of a demo clip: in "demo" of the resource folder when that folder exists, else in
// "demo" of the development folder.
Result<std::string> get_demo_clip_path(const AppHandle& app, const std::string& filename);

// "montavo_demo_output" in the temporary folder, created when missing and never emptied.
Result<std::string> get_temp_output_dir();

// The development folder's "demo", where a build without resources finds the clips.
std::filesystem::path dev_demo_dir();

}  // namespace montavo::commands
