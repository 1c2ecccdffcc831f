#pragma once
// Combination records as a CSV file: which clip of every section went into which output.

#include <string>
#include <vector>

#include "records.h"
#include "util/result.h"

namespace montavo::commands {

// Replaces the file at `output_path` whole; a failed export leaves an existing file as it was.
Result<void> export_csv(const std::vector<CombinationRecord>& records, const std::string& output_path);

// One CSV field: quoted, with quotes doubled, exactly when it holds a comma, quote, CR or LF.
std::string csv_field(const std::string& text);

// Two decimals, rounded from the double's exact value with ties to even; never an exponent.
std::string csv_duration(double seconds);

}  // namespace montavo::commands
