#pragma once
// The script injected into the application's own pages: window.__bridge and link interception.

#include <string>
#include <string_view>

namespace montavo::shell {

// `nonce` ties messages to the injected script; `file_base` is the loopback file service's base URL.
std::string bridge_script(std::string_view scheme, std::string_view nonce, std::string_view file_base);

}  // namespace montavo::shell
