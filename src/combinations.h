#pragma once
// Every combination of one clip per section, and the output name of each.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

namespace montavo {

// Entry k is the position of the chosen clip within the clips of section k.
using Combination = std::vector<std::size_t>;

// All combinations, the first section varying slowest. A section without clips gives none at
// all; no sections give one empty combination.
std::vector<Combination> cartesian_product(const std::vector<Section>& sections);

// The naming pattern with "{index}" (index + 1, at least four digits) and "{sections}"
// replaced, and ".mp4" appended when the result holds no ".".
std::string build_output_name(const GenerateConfig& config, const Combination& combination, std::size_t index);

// "<section name>-<stem of the clip's display name>".
std::string section_name_part(const Section& section, const Clip& clip);

// The display name's last path component without its extension (see section_name_part).
std::string display_name_stem(std::string_view display_name);

}  // namespace montavo
