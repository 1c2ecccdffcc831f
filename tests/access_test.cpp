#include "web/access.h"

#include <gtest/gtest.h>

namespace {

using namespace montavo::shell;

TEST(ServiceAccessTest, GrantedCommandsOnlyForTheMainWindowOfTheApplicationsOwnPage) {
    struct Case {
        std::string command;
        Caller caller;
        bool allowed;
    };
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
        SCOPED_TRACE(c.command + " from " + std::string(c.caller.window_label));
        auto result = check_service_access(c.command, c.caller);
        EXPECT_EQ(result.ok(), c.allowed);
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
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(url_rule_allows(c.url), c.allowed);
    }
}

}  // namespace
