/*
 * Pins down two gates of the shell's web layer: which service commands a caller may invoke, and
 * which external addresses the URL rule lets through. Each test walks a table of cases under
 * SCOPED_TRACE, so a failing row names its own input. The command test also checks the exact
 * refusal text. The last test feeds a very long address to show that the URL check does not grow
 * the stack with the input.
 */
#include "web/access.h"

#include <gtest/gtest.h>

namespace {

using namespace montavo::shell;

// A command passes only when its exact, case-sensitive text is on the granted list and the caller
// is the window labelled main with its second field true. A changed letter, a trailing space or a
// missing plugin: prefix is each enough to refuse it.
TEST(ServiceAccessTest, GrantedCommandsOnlyForTheMainWindowOfTheApplicationsOwnPage) {
    struct Case {
        std::string command;
        Caller caller;
        bool allowed;
    };
    // This is the only caller any granted command accepts. The last two rows each change one of
    // its two fields.
    const Caller main{"main", true};
    const std::vector<Case> cases = {
        {"plugin:dialog|open", main, true},
        {"plugin:dialog|save", main, true},
        {"plugin:event|listen", main, true},
        {"plugin:event|unlisten", main, true},
        {"plugin:shell|open", main, true},
        {"plugin:shell|execute", main, true},
        {"plugin:fs|read_text_file_lines_next", main, true},
        {"plugin:window|title", main, true},
        {"plugin:fs|remove", main, false},
        {"plugin:fs|scope-app-index", main, false},
        {"plugin:dialog|Open", main, false},
        {"plugin:dialog|open ", main, false},
        {"dialog|open", main, false},
        {"plugin:dialog|open", Caller{"second", true}, false},
        {"plugin:dialog|open", Caller{"main", false}, false},
    };
    for (const Case& c : cases) {
        // window_label goes through std::string so it can join the trace text with operator+.
        SCOPED_TRACE(c.command + " from " + std::string(c.caller.window_label));
        auto result = check_service_access(c.command, c.caller);
        EXPECT_EQ(result.ok(), c.allowed);
        // Refusals share one message that quotes the command as given, whether the command or the
        // caller was at fault. The two kinds of refusal cannot be told apart by their text.
        if (!c.allowed) {
            EXPECT_EQ(result.error(), "Command " + c.command + " not allowed by ACL");
        }
    }
}

TEST(UrlRuleTest, OnlyMailTelAndWebAddressesWithAWordCharacterFirst) {
    struct Case {
        std::string url;
        bool allowed;
    };
    // Bytes that are not valid UTF-8, and an embedded NUL, both fail. The NUL row is built with an
    // explicit length of 10 (8 prefix characters, the NUL, then x) so std::string keeps the NUL.
    const std::vector<Case> cases = {
        {"mailto:someone@example.com", true},
        {"tel:12345", true},
        {"https://example.com", true},
        {"http://localhost:8080/x", true},
        {"https://a.", true},
        {"https://a", false},
        {"https:///etc/passwd", false},
        {"https://", false},
        {"mailto:", false},
        {"mailto:@x", false},
        {"HTTPS://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {" https://example.com", false},
        {"ftp://example.com", false},
        {"https://a\n", false},
        {"https://a\nb", false},
        {"https://ab\n", true},
        {"https://a\tb", true},
        {"https://_x", true},
        {"tel:1", false},
        {"tel:+4712345", false},
        {"", false},
        // Word characters are Unicode's: letters, marks and digits of any script.
        {"https://\u00fcber.de", true},
        {"https://b\u00fccher.de", true},
        {"mailto:\u00e9lise@example.com", true},
        {"https://\u4f8b\u3048.jp", true},
        {"https://\u0663\u0664", true},           // Arabic-Indic digits
        {"https://\u0301x", true},                // a combining mark
        {"https://\u203f.", true},                // connector punctuation (undertie)
        {"https://\u00a7x", false},               // a section sign is no word character
        {"https://\u00bdx", false},               // nor is a vulgar fraction
        {"https://\u00fc", false},                // one word character and nothing after it
        {"https://\u00fc\n", false},
        {"https://\xc3", false},                  // cut-off UTF-8
        {"https://\xff\xfe", false},
        {std::string("https://\0x", 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(url_rule_allows(c.url), c.allowed);
    }
}

TEST(UrlRuleTest, JudgesAMillionCharacterAddressInConstantStack) {
    // A regular-expression engine that recurses per character overflows the stack here.
    std::string url = "mailto:support@example.com?subject=Montavo&body=";
    // The appended part makes the address over a million characters long, and all of it sits in
    // the run that follows the first word character.
    url.append(1'000'000, 'x');
    EXPECT_TRUE(url_rule_allows(url));
    // Index 7 is the first character after the seven-character mailto: prefix. The line feed
    // therefore replaces the required word character, and the address must fail.
    url.replace(7, 1, "\n");
    EXPECT_FALSE(url_rule_allows(url));
}

}  // namespace
