/*
 * Tests the pure helpers behind batch generation: the cartesian product of clip choices across
 * sections, the stem of a clip's display name, the section-plus-stem name part, and output names
 * built from a naming pattern. Small builders make Sections whose clips carry only a path and a
 * display name, and GenerateConfigs that hold only a pattern and sections. This way each case
 * states only what it varies.
 */
#include "combinations.h"

#include <gtest/gtest.h>

namespace montavo {
namespace {

// The id is built from name before name is moved into the section. Each clip's path is /clips/
// plus its display name, and both optional clip fields stay empty.
Section section(std::string name, std::vector<std::string> display_names) {
    Section s;
    s.id = "section_" + name;
    s.name = std::move(name);
    for (auto& d : display_names) s.clips.push_back(Clip{"/clips/" + d, d, std::nullopt, std::nullopt});
    return s;
}

// Builds one section per count, named S0, S1 and so on from the current output size. Each has
// clips c0.mp4 up to c(count-1).mp4.
std::vector<Section> sections_with_counts(std::vector<int> counts) {
    std::vector<Section> out;
    for (int count : counts) {
        std::vector<std::string> names;
        for (int j = 0; j < count; ++j) names.push_back("c" + std::to_string(j) + ".mp4");
        out.push_back(section("S" + std::to_string(out.size()), names));
    }
    return out;
}

// A Combination holds one clip index per section, and the last section varies fastest, like an
// odometer. Counts {2, 3} give {0,0}, {0,1}, {0,2}, {1,0}, and so on. No sections give one empty
// combination, and counts 3, 4 and 5 give 3*4*5 = 60.
TEST(CartesianProduct, EnumeratesWithTheFirstSectionSlowest) {
    EXPECT_EQ(cartesian_product(sections_with_counts({2, 3})),
              (std::vector<Combination>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
    EXPECT_EQ(cartesian_product(sections_with_counts({2, 3, 1})),
              (std::vector<Combination>{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}}));
    EXPECT_EQ(cartesian_product(sections_with_counts({})), (std::vector<Combination>{{}}));
    EXPECT_EQ(cartesian_product(sections_with_counts({3, 4, 5})).size(), 60u);
}

// A zero count in any position empties the whole product, unlike the case with no sections above.
TEST(CartesianProduct, AnEmptySectionAnywhereGivesNothing) {
    for (const auto& counts : std::vector<std::vector<int>>{{0}, {0, 2}, {2, 0, 3}, {2, 3, 0}}) {
        EXPECT_TRUE(cartesian_product(sections_with_counts(counts)).empty());
    }
}

// The stem is the last real path component with its final extension removed. "..mp4" keeps ".",
// and a name that is only a dot plus extension, such as ".mp4", stays whole. Trailing slashes and
// "." components are passed over, while ".", ".." and a path ending in ".." give an empty stem.
TEST(DisplayNameStem, FollowsThePathAndExtensionRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"clip.mp4", "clip"},   {"clip", "clip"},   {"scene.cut.mov", "scene.cut"},
        {"clip.", "clip"},      {".mp4", ".mp4"},   {"..mp4", "."},
        {"dir/clip.mov", "clip"}, {"dir/", "dir"}, {"", ""},
        {".", ""},              {"..", ""},         {"a/..", ""},
        {"a/./", "a"},          {"//x.y//", "x"},   {"a/../b.c", "b"},
    };
    for (const auto& [name, stem] : cases) EXPECT_EQ(display_name_stem(name), stem) << name;
}

// The part is the section name, a hyphen and the clip's stem. An empty stem, as from "..", still
// leaves the hyphen.
TEST(SectionNamePart, JoinsSectionNameAndStem) {
    const Section s = section("Hook", {"hook-1.mp4"});
    EXPECT_EQ(section_name_part(s, s.clips[0]), "Hook-hook-1");
    EXPECT_EQ(section_name_part(s, Clip{"/x", "..", std::nullopt, std::nullopt}), "Hook-");
}

GenerateConfig config_with(std::string pattern, std::vector<Section> sections = {}) {
    GenerateConfig c;
    c.sections = std::move(sections);
    c.naming_pattern = std::move(pattern);
    return c;
}

// {index} becomes the one-based number zero-padded to four digits and widens beyond that, so index
// 9999 gives 10000. {sections} joins each chosen clip's name part with underscores and is empty
// when there are no sections. Only the exact lowercase tokens are replaced.
TEST(BuildOutputName, ReplacesTokensAndAddsTheExtension) {
    const auto two = std::vector<Section>{section("Hook", {"hook-1.mp4", "hook-2.mp4"}),
                                          section("CTA", {"cta-1.mov", "cta-2.mov"})};
    struct Case {
        std::string pattern;
        std::vector<Section> sections;
        Combination combination;
        std::size_t index;
        std::string name;
    };
    // .mp4 is added only when the finished name contains no dot anywhere. "my.renders/0001" and
    // the "Body-scene.cut" built from {sections} therefore get none, while "renders/0001" and the
    // empty pattern do. In the last row the chosen clip's .mov extension is dropped with its stem.
    const Case cases[] = {
        {"ad_{index}.mp4", {}, {}, 0, "ad_0001.mp4"},
        {"ad_{index}.mp4", {}, {}, 41, "ad_0042.mp4"},
        {"ad_{index}.mp4", {}, {}, 9998, "ad_9999.mp4"},
        {"ad_{index}.mp4", {}, {}, 9999, "ad_10000.mp4"},
        {"ad_{index}.mp4", {}, {}, 12344, "ad_12345.mp4"},
        {"{sections}.mp4", two, {0, 1}, 1, "Hook-hook-1_CTA-cta-2.mp4"},
        {"{index}_{index}", {}, {}, 0, "0001_0001.mp4"},
        {"{sections}", {section("Body", {"scene.cut.mov"})}, {0}, 0, "Body-scene.cut"},
        {"renders/{index}", {}, {}, 0, "renders/0001.mp4"},
        {"my.renders/{index}", {}, {}, 0, "my.renders/0001"},
        {"final", two, {1, 0}, 2, "final.mp4"},
        {"final.mov", two, {1, 1}, 3, "final.mov"},
        {"", {}, {}, 5, ".mp4"},
        {"{{index}}", {}, {}, 0, "{0001}.mp4"},
        {"{INDEX}_{ index }_{Sections}", {}, {}, 0, "{INDEX}_{ index }_{Sections}.mp4"},
        {"x_{sections}_{index}", {}, {}, 0, "x__0001.mp4"},
        // Inserted text is never scanned again.
        {"{sections}_{index}", {section("Intro {index}", {"{sections}.mp4"})}, {0}, 6,
         "Intro {index}-{sections}_0007.mp4"},
        {"{sections}.mp4", {section("A", {"intro.mp4", "intro.mov"})}, {1}, 1, "A-intro.mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(build_output_name(config_with(c.pattern, c.sections), c.combination, c.index), c.name)
            << c.pattern << " #" << c.index;
    }
}

}  // namespace
}  // namespace montavo
