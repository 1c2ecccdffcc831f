#pragma once
// Timestamps as the records carry them.

#include <chrono>
#include <string>

namespace montavo::platform {

// RFC 3339 in UTC with the offset written "+00:00" (never "Z"); the fraction has 3, 6 or 9
// digits, the fewest that hold the sub-second part exactly, and is left out when it is zero.
std::string rfc3339_utc(std::chrono::system_clock::time_point when);

std::string now_rfc3339_utc();

}  // namespace montavo::platform
