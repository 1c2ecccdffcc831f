/*
 * Writes combination records as CSV. export_csv builds the header and each row as a list of
 * fields, append_record joins and escapes them, and BufferedWriter collects the lines and passes
 * them to a FileReplacer in chunks. The output only takes its place after the final drain and
 * commit both succeed, and any earlier failure returns its error text.
 */
#include "commands/csv_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "platform/files.h"

namespace montavo::commands {

namespace {

// Rows reach the file in chunks of this size, and whatever is left at the end.
constexpr size_t kBufferSize = 8192;

// Collects text and writes it to the file once at least kBufferSize bytes have gathered, so the
// caller must call drain at the end to write the rest.
class BufferedWriter {
public:
    explicit BufferedWriter(platform::FileReplacer& file) : file_(file) {}

    Result<void> write(std::string_view bytes) {
        buffer_.append(bytes);
        if (buffer_.size() < kBufferSize) return {};
        return drain();
    }

    // Writes whatever is buffered, even nothing, and empties the buffer whether or not the write
    // succeeded.
    Result<void> drain() {
        auto written = file_.write(buffer_);
        buffer_.clear();
        return written;
    }

private:
    platform::FileReplacer& file_;
    std::string buffer_;
};

// Appends one record ending in LF to `line`, with each field passed through csv_field.
void append_record(std::string& line, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += csv_field(fields[i]);
    }
    line += '\n';
}

}  // namespace

// For example, a"b becomes "a""b" and a,b becomes "a,b", while text without any of the four
// characters comes back unchanged.
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string csv_duration(double seconds) {
    // to_chars in fixed form rounds the exact binary value, ties to even, like printf.
    char digits[512];
    // The fixed form of the largest double has about 310 digits, so 512 chars are enough. For
    // example, 1.005 is stored just below itself and prints as 1.00.
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 2);
    if (error != std::errc{}) return fmt::format("{:.2f}", seconds);
    return std::string(digits, end);
}

Result<void> export_csv(const std::vector<CombinationRecord>& records, const std::string& output_path) {
    if (records.empty()) return fail("No records to export");

    size_t section_count = 0;
    // The number of columns follows the longest record, so no record loses sections.
    for (const auto& record : records) section_count = std::max(section_count, record.sections.size());
    // Only the first record names the columns; later ones never rename them.
    std::vector<std::string> section_names;
    for (size_t i = 0; i < section_count; ++i) {
        const auto& first = records.front().sections;
        // For example, a first record with sections intro and outro and a later record with three
        // sections give the column names intro, outro and section_3.
        section_names.push_back(i < first.size() ? first[i].section_name : fmt::format("section_{}", i + 1));
    }

    auto file = platform::FileReplacer::open(output_path);
    if (!file) return fail(fmt::format("Failed to create CSV file: {}", file.error()));
    BufferedWriter out(*file);

    std::vector<std::string> fields{"filename", "filepath"};
    for (const auto& name : section_names) {
        fields.push_back(fmt::format("{}_clip", name));
        fields.push_back(fmt::format("{}_path", name));
    }
    fields.insert(fields.end(), {"total_duration_sec", "generated_at", "notes"});
    std::string line;
    append_record(line, fields);
    if (auto written = out.write(line); !written) {
        return fail(fmt::format("Failed to write CSV headers: {}", written.error()));
    }

    for (const auto& record : records) {
        fields.assign({record.filename, record.filepath});
        for (size_t i = 0; i < section_count; ++i) {
            if (i < record.sections.size()) {
                fields.push_back(record.sections[i].clip_display_name);
                fields.push_back(record.sections[i].clip_path);
            } else {
                // A record with fewer sections gets empty clip and path fields, which keeps every
                // row as wide as the header.
                fields.emplace_back();
                fields.emplace_back();
            }
        }
        fields.push_back(record.total_duration_sec ? csv_duration(*record.total_duration_sec) : std::string());
        fields.push_back(record.generated_at.value_or(std::string()));
        // The notes column is always empty.
        fields.emplace_back();
        line.clear();
        append_record(line, fields);
        if (auto written = out.write(line); !written) {
            return fail(fmt::format("Failed to write CSV row: {}", written.error()));
        }
    }

    // The last chunk is under kBufferSize bytes, so write never sent it; drain sends it here, and
    // commit then puts the file in place.
    if (auto flushed = out.drain(); !flushed) return fail(fmt::format("Failed to flush CSV: {}", flushed.error()));
    if (auto committed = file->commit(); !committed) {
        return fail(fmt::format("Failed to flush CSV: {}", committed.error()));
    }
    return {};
}

}  // namespace montavo::commands
