/*
 * Checks the CSV export of generated combinations: how durations are printed, how fields are
 * quoted, the column layout taken from the records, and how export_csv handles an empty list, a
 * path it cannot create, a write that fails partway and device files. The record helper builds a
 * CombinationRecord whose path is /out/ plus the filename, with a default duration and timestamp
 * that a case may set to nullopt. The file tests run in a temporary folder and read the result
 * back whole.
 */
#include "commands/csv_export.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/scoped.h"
#include "support/temp_dir.h"

namespace montavo::commands {
namespace {

namespace fs = std::filesystem;
using test::FileSizeLimit;
using test::put;
using test::slurp;

CombinationRecord record(std::string filename, std::vector<SectionClipPair> pairs,
                         std::optional<double> duration = 12.5,
                         std::optional<std::string> at = "2026-03-01T09:05:07+00:00") {
    // filename is used twice in the initializer, so it is copied instead of moved. Moving it into
    // the first field would leave the path built from a moved-from string.
    return CombinationRecord{filename, "/out/" + filename, std::move(pairs), duration, std::move(at)};
}

// Rounding works from the double's exact binary value, with ties going to even. 10.125 is exact
// and ties down to 10.12, 10.375 ties up to 10.38, and 2.675 is stored just below itself and so
// gives 2.67. 1e21 is printed in full, without an exponent.
TEST(CsvDuration, RoundsTheExactValueToTwoDecimalsTiesToEven) {
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.50"},  {7, "7.00"},      {29.999, "30.00"},          {10.125, "10.12"},
        {10.375, "10.38"}, {1234.5678, "1234.57"}, {-1.5, "-1.50"}, {0, "0.00"},
        {2.675, "2.67"},  {1e21, "1000000000000000000000.00"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(csv_duration(value), expected) << value;
}

// A field is quoted only when it holds a comma, a double quote, a line feed or a carriage return,
// and inner quotes are doubled. Blanks and an empty field pass through unchanged.
TEST(CsvField, QuotesOnlyWhatNeedsQuoting) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"  blanks kept  ", "  blanks kept  "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(csv_field(text), expected) << text;
}

struct LayoutCase {
    const char* name;
    std::vector<CombinationRecord> records;
    std::string expected;
};

// The header is filename and filepath, then a _clip and _path column for each section, then
// total_duration_sec, generated_at and notes. Every row ends with an empty notes field.
TEST(CsvExport, WritesHeaderAndRowsInTheFileLayout) {
    const SectionClipPair h1{"Hook", "h1.mp4", "/c/h1.mp4"}, b1{"Body", "b1.mp4", "/c/b1.mp4"},
        c1{"CTA", "c1.mp4", "/c/c1.mp4"}, c2{"CTA", "c2.mp4", "/c/c2.mp4"};
    // The column count follows the record with the most pairs. Section names come from the first
    // record, and any column beyond its pairs is called section_N, here section_3 rather than
    // Extra. Shorter rows, a missing duration and a missing timestamp leave empty cells, and
    // header names are quoted by the same rule as fields.
    const std::vector<LayoutCase> cases = {
        {"three sections",
         {record("ad_0001.mp4", {h1, b1, c1}), record("ad_0002.mp4", {h1, b1, c2}, 10.125),
          record("ad_0003.mp4", {h1, b1, c1}, 7)},
         "filename,filepath,Hook_clip,Hook_path,Body_clip,Body_path,CTA_clip,CTA_path,total_duration_sec,"
         "generated_at,notes\n"
         "ad_0001.mp4,/out/ad_0001.mp4,h1.mp4,/c/h1.mp4,b1.mp4,/c/b1.mp4,c1.mp4,/c/c1.mp4,12.50,"
         "2026-03-01T09:05:07+00:00,\n"
         "ad_0002.mp4,/out/ad_0002.mp4,h1.mp4,/c/h1.mp4,b1.mp4,/c/b1.mp4,c2.mp4,/c/c2.mp4,10.12,"
         "2026-03-01T09:05:07+00:00,\n"
         "ad_0003.mp4,/out/ad_0003.mp4,h1.mp4,/c/h1.mp4,b1.mp4,/c/b1.mp4,c1.mp4,/c/c1.mp4,7.00,"
         "2026-03-01T09:05:07+00:00,\n"},
        {"no pairs",
         {record("ad_0001.mp4", {})},
         "filename,filepath,total_duration_sec,generated_at,notes\n"
         "ad_0001.mp4,/out/ad_0001.mp4,12.50,2026-03-01T09:05:07+00:00,\n"},
        {"later record with more sections",
         {record("a.mp4", {h1, b1}, std::nullopt, std::nullopt), record("b.mp4", {h1, c1, {"Extra", "x", "/x"}})},
         "filename,filepath,Hook_clip,Hook_path,Body_clip,Body_path,section_3_clip,section_3_path,"
         "total_duration_sec,generated_at,notes\n"
         "a.mp4,/out/a.mp4,h1.mp4,/c/h1.mp4,b1.mp4,/c/b1.mp4,,,,,\n"
         "b.mp4,/out/b.mp4,h1.mp4,/c/h1.mp4,c1.mp4,/c/c1.mp4,x,/x,12.50,2026-03-01T09:05:07+00:00,\n"},
        {"quoted names",
         {record("a.mp4", {{"Hook, short", "say \"hi\".mp4", "/c/a.mp4"}}, std::nullopt, std::nullopt)},
         "filename,filepath,\"Hook, short_clip\",\"Hook, short_path\",total_duration_sec,generated_at,notes\n"
         "a.mp4,/out/a.mp4,\"say \"\"hi\"\".mp4\",/c/a.mp4,,,\n"},
    };
    // One temporary folder serves every case, and each export overwrites the same records.csv.
    test::TempDir dir;
    for (const auto& c : cases) {
        const fs::path out = dir / "records.csv";
        ASSERT_TRUE(export_csv(c.records, out.string()).ok()) << c.name;
        EXPECT_EQ(slurp(out), c.expected) << c.name;
    }
}

TEST(CsvExport, RefusesAnEmptyListWithoutTouchingTheFile) {
    test::TempDir dir;
    // An empty record list is refused before any file is created.
    auto result = export_csv({}, (dir / "records.csv").string());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "No records to export");
    EXPECT_FALSE(fs::exists(dir / "records.csv"));
}

TEST(CsvExport, ReportsAFileThatCannotBeCreated) {
    test::TempDir dir;
    fs::create_directory(dir / "a folder");
    // The error appends the system's reason to a fixed prefix. The missing folder is not created
    // along the way.
    const std::pair<fs::path, std::string> cases[] = {
        {dir / "missing" / "records.csv", "Failed to create CSV file: No such file or directory"},
        {dir / "a folder", "Failed to create CSV file: Is a directory"},
    };
    for (const auto& [path, expected] : cases) {
        auto result = export_csv({record("a.mp4", {})}, path.string());
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.error(), expected);
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(CsvExport, ReplacesALongerFileWhole) {
    test::TempDir dir;
    const fs::path out = dir / "records.csv";
    // A longer old file must not leave its tail behind the shorter new content.
    put(out, std::string(10000, 'x'));
    ASSERT_TRUE(export_csv({record("a.mp4", {})}, out.string()).ok());
    EXPECT_EQ(slurp(out),
              "filename,filepath,total_duration_sec,generated_at,notes\n"
              "a.mp4,/out/a.mp4,12.50,2026-03-01T09:05:07+00:00,\n");
}

TEST(CsvExport, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const fs::path out = dir / "records.csv";
    const std::string old(6000, 'o');
    put(out, old);
    // 400 rows go well past the 4096-byte limit, so the write fails partway through.
    std::vector<CombinationRecord> many(400, record("ad_0001.mp4", {{"Hook", "h.mp4", "/c/h.mp4"}}));
    // result is declared outside the block, so the limit ends before the checks below read files.
    Result<void> result;
    {
        FileSizeLimit limit(4096);
        result = export_csv(many, out.string());
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Failed to write CSV row: File too large");
    EXPECT_EQ(slurp(out), old);
    // The folder still holds exactly one entry, so no partly written file survives next to
    // records.csv.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(CsvExport, WritesIntoADeviceInPlace) {
    // Device paths are written in place. /dev/null takes the rows, and /dev/full fails at the
    // flush. Afterwards /dev/full is still a character device, not a regular file put in its
    // place.
    ASSERT_TRUE(export_csv({record("a.mp4", {})}, "/dev/null").ok());
    auto full = export_csv({record("a.mp4", {})}, "/dev/full");
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error(), "Failed to flush CSV: No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace montavo::commands
