#pragma once
// UTF-8 checks and the lossy reading used for child output and paths answered as text.

#include <string>
#include <string_view>

namespace montavo {

bool is_valid_utf8(std::string_view bytes);

// Every invalid sequence becomes U+FFFD, one per maximal invalid subpart (as the WHATWG decoder does).
std::string utf8_lossy(std::string_view bytes);

}  // namespace montavo
