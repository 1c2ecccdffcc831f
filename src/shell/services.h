#pragma once
// The shell's own services that the page calls: native file dialogs and opening with the system.

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "invoke.h"
#include "json/value.h"
#include "util/result.h"

namespace montavo::shell {

// "plugin:dialog|open" and "plugin:dialog|save": answers a path, a list of paths or null.
void show_file_dialog(GtkWindow* parent, bool save, const json::Value& args, std::shared_ptr<Responder> responder);

// "plugin:shell|open": hands an address the URL rule allows to xdg-open, without waiting.
Result<void> open_with_system(const std::string& url);

}  // namespace montavo::shell
