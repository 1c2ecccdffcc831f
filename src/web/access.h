#pragma once
// What the page may ask of the shell's own services, and which addresses it may open.

#include <string_view>

#include "util/result.h"

namespace montavo::shell {

// The one window and the calling page, as the access check sees them.
struct Caller {
    std::string_view window_label;
    bool served_by_app = false;
};

// Whether a service command ("plugin:<service>|<command>") is granted to this caller;
// refused with "Command {} not allowed by ACL".
Result<void> check_service_access(std::string_view command, const Caller& caller);

// The shell's rule for opening with the system: mailto:, tel:, http:// or https:// followed
// by a word character and at least one more character.
bool url_rule_allows(std::string_view url);

}  // namespace montavo::shell
