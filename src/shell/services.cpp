/*
 * Turns the page's dialog and open-with-system calls into GTK native file choosers and an xdg-open
 * launch. show_file_dialog reads an optional options object (directory, multiple, title, filters,
 * defaultPath) and sets up the chooser. It then hands a heap DialogCall holding the responder to
 * the response signal. on_response answers the page with null, a JSON string or a JSON array, then
 * frees the call and the dialog. open_with_system checks the address against the URL rule before
 * it spawns xdg-open asynchronously.
 */
#include "shell/services.h"

#include <fmt/format.h>

#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/paths.h"
#include "web/access.h"

namespace montavo::shell {

namespace {

// Tolerates null, so a missing options object and a missing member both read as absent, and
// lookups can be chained without separate checks.
const json::Value* member(const json::Value* object, std::string_view key) {
    return object ? object->find(key) : nullptr;
}

// Falls back when the value is absent or is not a string. A present but empty string is returned
// as it is, not replaced.
std::string text_or(const json::Value* value, std::string fallback = {}) {
    return value && value->is_string() ? value->as_string() : std::move(fallback);
}

// True only for a real boolean true. A string "true" or the number 1 both read as false.
bool flag(const json::Value* value) { return value && value->is_bool() && value->as_bool(); }

// "mp4" → "*.[mM][pP]4": filters match whatever case the file's extension has.
std::string extension_glob(const std::string& extension) {
    // Without this branch, "*" would become "*.[*]" and match only names ending in a literal ".*".
    if (extension == "*") return "*";
    std::string glob = "*.";
    for (char c : extension) {
        auto byte = static_cast<unsigned char>(c);
        if (std::isalpha(byte)) {
            glob += '[';
            glob += static_cast<char>(std::tolower(byte));
            glob += static_cast<char>(std::toupper(byte));
            glob += ']';
        } else if (c == '[' || c == ']' || c == '*' || c == '?') {
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

// Carries the responder across the C signal boundary. show_file_dialog allocates it and
// on_response deletes it, which keeps the responder alive until the dialog answers.
struct DialogCall {
    std::shared_ptr<Responder> responder;
    bool multiple = false;
};

// A file with no local path (g_file_get_path returns null) yields an empty string instead of a
// null pointer.
std::string chosen_path(GFile* file) {
    char* path = g_file_get_path(file);
    std::string text = path ? platform::path_text(path) : std::string();
    g_free(path);
    return text;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* call = static_cast<DialogCall*>(data);
    // Cancel, closing the window or any other non-accept response answers null, the same as
    // choosing nothing.
    if (response != GTK_RESPONSE_ACCEPT) {
        call->responder->resolve("null");
    } else if (call->multiple) {
        json::Array paths;
        GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        for (GSList* f = files; f; f = f->next) paths.emplace_back(chosen_path(G_FILE(f->data)));
        // The list holds a reference to each GFile, and those references are released together
        // with the list.
        g_slist_free_full(files, g_object_unref);
        call->responder->resolve(json::write_compact(json::Value(std::move(paths))));
    } else {
        GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
        // json::quote turns the path into a JSON string literal, so the page receives "\"/a/b\""
        // and not raw text.
        call->responder->resolve(file ? json::quote(chosen_path(file)) : "null");
        if (file) g_object_unref(file);
    }
    // The call and the dialog both end here, after the answer is sent, so the dialog outlives
    // show_file_dialog for as long as it is on screen.
    delete call;
    g_object_unref(dialog);
}

}  // namespace

void show_file_dialog(GtkWindow* parent, bool save, const json::Value& args, std::shared_ptr<Responder> responder) {
    const json::Value* options = args.find("options");
    // Saving forces directory and multiple off whatever the options say, so a save dialog always
    // answers one path.
    const bool directory = !save && flag(member(options, "directory"));
    const bool multiple = !save && flag(member(options, "multiple"));
    const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
    const std::string title = text_or(member(options, "title"), save ? "Save" : directory ? "Choose a Folder" : "Open");
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title.c_str(), parent, action, save ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);

    // Filters are skipped when choosing a folder. Each entry becomes one filter, named "Files"
    // when it has no name, with one pattern per string extension; extensions that are not strings
    // are ignored.
    if (const json::Value* filters = member(options, "filters"); filters && filters->is_array() && !directory) {
        for (const json::Value& entry : filters->as_array()) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, text_or(entry.find("name"), "Files").c_str());
            if (const json::Value* extensions = entry.find("extensions"); extensions && extensions->is_array()) {
                for (const json::Value& ext : extensions->as_array()) {
                    if (ext.is_string()) gtk_file_filter_add_pattern(filter, extension_glob(ext.as_string()).c_str());
                }
            }
            gtk_file_chooser_add_filter(chooser, filter);
        }
    }

    // An existing directory becomes the current folder. For saving, "/tmp/out.mp4" opens /tmp with
    // out.mp4 filled in. For opening, only an absolute file path is preselected. The error_code
    // overload keeps is_directory from throwing.
    if (std::string preset = text_or(member(options, "defaultPath")); !preset.empty()) {
        std::filesystem::path path(preset);
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            gtk_file_chooser_set_current_folder(chooser, path.c_str());
        } else if (save) {
            if (path.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
            gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
        } else if (path.is_absolute()) {
            gtk_file_chooser_set_filename(chooser, path.c_str());
        }
    }

    // Owned by the signal handler from here on; on_response deletes it.
    auto* call = new DialogCall{std::move(responder), multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), call);
    // Returns at once; the answer arrives later through on_response on the main loop.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

Result<void> open_with_system(const std::string& url) {
    if (!url_rule_allows(url)) {
        return fail(fmt::format("Not allowed to open {}: only mailto:, tel:, http:// and https:// addresses open", url));
    }
    // An argument list, never a command line: the address cannot turn into anything else.
    const gchar* argv[] = {"xdg-open", url.c_str(), nullptr};
    GError* error = nullptr;
    // The child is not waited for and its output is discarded, so success means only that xdg-open
    // started, not that the address opened.
    if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, nullptr, &error)) {
        // The message is copied into the result before the GError is freed.
        std::string text = fmt::format("Failed to open {}: {}", url, error->message);
        g_error_free(error);
        return fail(text);
    }
    return {};
}

}  // namespace montavo::shell
