/*
 * Expands sections into every pick of one clip per section and turns each pick into an output file
 * name. cartesian_product yields index lists in which position k picks a clip of section k.
 * build_output_name fills the naming pattern from such a list, its zero-based index and each
 * picked clip's display-name stem.
 */
#include "combinations.h"

#include <fmt/format.h>

namespace montavo {

namespace {

// Replaces every occurrence left to right; inserted text is never scanned again.
std::string replace_all(const std::string& text, std::string_view token, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // Text is searched from after the last match, so replace_all("a{x}b{x}", "{x}", "1") gives
    // "a1b1".
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, from)) {
        out.append(text, from, at - from);
        out.append(with);
        from = at + token.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

}  // namespace

// Starts from one empty combination, and the last section's index varies fastest: sections of 2
// and 3 clips give [0,0],[0,1],[0,2],[1,0],[1,1],[1,2].
std::vector<Combination> cartesian_product(const std::vector<Section>& sections) {
    std::vector<Combination> current(1);
    for (const auto& section : sections) {
        const std::size_t count = section.clips.size();
        // One empty section makes the whole product empty, while an empty section list leaves the
        // single empty combination.
        if (count == 0) return {};
        std::vector<Combination> next;
        next.reserve(current.size() * count);
        for (const auto& combination : current) {
            for (std::size_t j = 0; j < count; ++j) {
                Combination extended = combination;
                extended.push_back(j);
                next.push_back(std::move(extended));
            }
        }
        current = std::move(next);
    }
    return current;
}

// Keeps the last path component that is neither empty nor ".", then drops its extension:
// "a/b/take.final.mp4" gives "take.final". A name ending in ".." or having no component gives "",
// and a lone leading dot is kept whole, so ".mp4" stays ".mp4".
std::string display_name_stem(std::string_view display_name) {
    std::string_view last;
    bool found = false;
    std::size_t from = 0;
    while (from <= display_name.size()) {
        std::size_t slash = display_name.find('/', from);
        if (slash == std::string_view::npos) slash = display_name.size();
        const std::string_view component = display_name.substr(from, slash - from);
        if (!component.empty() && component != ".") {
            last = component;
            found = true;
        }
        from = slash + 1;
    }
    if (!found || last == "..") return {};
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(last);
    return std::string(last.substr(0, dot));
}

std::string section_name_part(const Section& section, const Clip& clip) {
    return section.name + "-" + display_name_stem(clip.display_name);
}

std::string build_output_name(const GenerateConfig& config, const Combination& combination, std::size_t index) {
    std::string name = config.naming_pattern;
    if (name.find("{index}") != std::string::npos) {
        // Index + 1 cannot overflow in practice: the list it indexes is held in memory.
        name = replace_all(name, "{index}", fmt::format("{:04}", index + 1));
    }
    if (name.find("{sections}") != std::string::npos) {
        std::string joined;
        // Joins only as many parts as both lists hold; at() throws when a combination points past
        // its section's clips.
        for (std::size_t k = 0; k < combination.size() && k < config.sections.size(); ++k) {
            const Section& section = config.sections[k];
            if (k > 0) joined += '_';
            joined += section_name_part(section, section.clips.at(combination[k]));
        }
        name = replace_all(name, "{sections}", joined);
    }
    // ".mp4" is added only when no dot remains anywhere, including dots from section names:
    // "ad_{index}" becomes "ad_0001.mp4".
    if (name.find('.') == std::string::npos) name += ".mp4";
    return name;
}

}  // namespace montavo
