/*
 * Decides two things for the page. A service command may run only if it is on a fixed allow list
 * and the caller qualifies. A URL may be opened only if it passes a hand-written test of its
 * scheme and the characters after it. word_character_length supplies the Unicode word-character
 * test that url_rule_allows applies right after the scheme.
 */
#include "web/access.h"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <string>

namespace montavo::shell {

namespace {

// Everything granted to the window "main" (the two file-system scope entries name no command).
constexpr std::array<std::string_view, 104> kGrantedCommands{
    "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name", "plugin:app|register_listener",
    "plugin:app|remove_listener", "plugin:app|version", "plugin:app|shell_version",
    "plugin:dialog|ask", "plugin:dialog|confirm", "plugin:dialog|message", "plugin:dialog|open",
    "plugin:dialog|save",
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    "plugin:fs|exists", "plugin:fs|mkdir", "plugin:fs|read", "plugin:fs|read_dir", "plugin:fs|read_file",
    "plugin:fs|read_text_file", "plugin:fs|read_text_file_lines", "plugin:fs|read_text_file_lines_next",
    "plugin:fs|write",
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new",
    "plugin:menu|popup", "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at",
    "plugin:menu|set_accelerator", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu", "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked",
    "plugin:menu|set_enabled", "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:shell|execute", "plugin:shell|open",
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_menu", "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path", "plugin:tray|set_title", "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position", "plugin:webview|webview_size",
    "plugin:window|available_monitors", "plugin:window|current_monitor", "plugin:window|cursor_position",
    "plugin:window|get_all_windows", "plugin:window|inner_position", "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top", "plugin:window|is_closable",
    "plugin:window|is_decorated", "plugin:window|is_enabled", "plugin:window|is_focused",
    "plugin:window|is_fullscreen", "plugin:window|is_maximizable", "plugin:window|is_maximized",
    "plugin:window|is_minimizable", "plugin:window|is_minimized", "plugin:window|is_resizable",
    "plugin:window|is_visible", "plugin:window|monitor_from_point", "plugin:window|outer_position",
    "plugin:window|outer_size", "plugin:window|primary_monitor", "plugin:window|scale_factor",
    "plugin:window|theme", "plugin:window|title",
};

// Exact, case-sensitive linear search; a command must match an entry byte for byte, including its
// "plugin:" prefix and the "|".
bool is_granted_command(std::string_view command) {
    return std::find(kGrantedCommands.begin(), kGrantedCommands.end(), command) != kGrantedCommands.end();
}

// The byte length of the word character that `text` begins with, or 0 when it begins with none.
// Word characters are Unicode's: letters, marks, decimal digits, connector punctuation and the
// joiners.
std::size_t word_character_length(std::string_view text) {
    if (text.empty()) return 0;
    // At most four bytes are offered, the longest UTF-8 sequence, so validation never reads past
    // the view even when it is not NUL-terminated.
    const auto max = static_cast<gssize>(std::min<std::size_t>(text.size(), 4));
    const gunichar c = g_utf8_get_char_validated(text.data(), max);
    // GLib returns -1 for an invalid sequence and -2 for one cut short; either means no word
    // character.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return 0;
    switch (g_unichar_type(c)) {
        case G_UNICODE_UPPERCASE_LETTER: case G_UNICODE_LOWERCASE_LETTER: case G_UNICODE_TITLECASE_LETTER:
        case G_UNICODE_MODIFIER_LETTER: case G_UNICODE_OTHER_LETTER: case G_UNICODE_LETTER_NUMBER:
        case G_UNICODE_NON_SPACING_MARK: case G_UNICODE_SPACING_MARK: case G_UNICODE_ENCLOSING_MARK:
        case G_UNICODE_DECIMAL_NUMBER: case G_UNICODE_CONNECT_PUNCTUATION:
            break;
        default:
            // The two joiners are format characters, not letters or marks, so they are admitted by
            // code point.
            if (c != 0x200C && c != 0x200D) return 0;
    }
    // The byte length of the validated character, from 1 to 4.
    return static_cast<std::size_t>(g_utf8_next_char(text.data()) - text.data());
}

}  // namespace

Result<void> check_service_access(std::string_view command, const Caller& caller) {
    // All three must hold: the page is served by the application, it is in the window labelled
    // "main", and the command is listed; anything else gets the refusal text.
    if (caller.served_by_app && caller.window_label == "main" && is_granted_command(command)) return {};
    return fail(fmt::format("Command {} not allowed by ACL", command));
}

bool url_rule_allows(std::string_view url) {
    // Judged by hand rather than by a regular expression: a backtracking engine recurses per
    // character, and a long troubleshooting mail would overflow the stack.
    static constexpr std::array<std::string_view, 4> kSchemes{"mailto:", "tel:", "http://", "https://"};
    // The first matching scheme decides; none of the four is a prefix of another, so their order
    // does not change the outcome.
    for (std::string_view scheme : kSchemes) {
        if (url.starts_with(scheme)) {
            std::string_view rest = url.substr(scheme.size());
            // For "mailto:a" the rest is "a": word is 1 but nothing follows, so it is refused,
            // while "mailto:ab" passes. Only the single character after the word character is
            // checked against a line feed.
            const std::size_t word = word_character_length(rest);
            // The word character, then at least one more character that is not a line feed.
            return word > 0 && rest.size() > word && rest[word] != '\n';
        }
    }
    // Any other scheme, including file: or a bare path, is refused.
    return false;
}

}  // namespace montavo::shell
