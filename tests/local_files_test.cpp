/*
 * Tests the helpers that let the page load local files over a loopback URL. A Range header is
 * resolved against a file size and turned into Content-Range text. An absolute path travels as a
 * single percent-encoded segment behind an access token, and local_file_from_request reads it back
 * only when the token segment matches exactly and the path decodes cleanly. check_file_scope
 * judges the canonical path for hidden components, and content types come from the file extension.
 */
#include "web/local_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace montavo::shell;
using Kind = ByteRange::Kind;

TEST(ByteRangeTest, ResolvesOneRangeAgainstTheFileSize) {
    struct Case {
        std::optional<std::string_view> header;
        std::uint64_t size;
        Kind kind;
        std::uint64_t first = 0;
        std::uint64_t last = 0;
    };
    // Ends past the file are clamped (90-500 of 100 gives 90-99), and a suffix -10 gives the last
    // ten bytes, 90-99. A suffix longer than the file gives all of it as partial 0-99. A start at
    // or past the size, a zero suffix, or any range on an empty file is unsatisfiable. The unit is
    // case-insensitive and a trailing space is tolerated, but spaces around '=' make the header
    // ignored.
    const std::vector<Case> cases = {
        {std::nullopt, 100, Kind::whole},
        {"bytes=0-9", 100, Kind::partial, 0, 9},
        {"bytes=10-", 100, Kind::partial, 10, 99},
        {"bytes=90-500", 100, Kind::partial, 90, 99},
        {"bytes=99-99", 100, Kind::partial, 99, 99},
        {"bytes=-10", 100, Kind::partial, 90, 99},
        {"bytes=-500", 100, Kind::partial, 0, 99},
        {"Bytes=5-6 ", 100, Kind::partial, 5, 6},
        {"bytes = 5-6", 100, Kind::whole},
        {"bytes=100-", 100, Kind::unsatisfiable},
        {"bytes=150-160", 100, Kind::unsatisfiable},
        {"bytes=-0", 100, Kind::unsatisfiable},
        {"bytes=0-", 0, Kind::unsatisfiable},
        {"bytes=-5", 0, Kind::unsatisfiable},
        // Ignored: malformed, reversed, other units, several ranges.
        {"bytes=9-0", 100, Kind::whole},
        {"bytes=a-b", 100, Kind::whole},
        {"bytes=5", 100, Kind::whole},
        {"bytes=-", 100, Kind::whole},
        {"bytes=+1-2", 100, Kind::whole},
        {"items=0-5", 100, Kind::whole},
        {"bytes=0-1,5-6", 100, Kind::whole},
        {"bytes=99999999999999999999-", 100, Kind::whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header.value_or("(none)")));
        ByteRange range = resolve_byte_range(c.header, c.size);
        EXPECT_EQ(range.kind, c.kind);
        if (c.kind == Kind::partial) {
            EXPECT_EQ(range.first, c.first);
            EXPECT_EQ(range.last, c.last);
        }
    }
    EXPECT_EQ(content_range(resolve_byte_range("bytes=0-9", 100), 100), "bytes 0-9/100");
    // Unsatisfiable ranges are written with "*" in place of first-last.
    EXPECT_EQ(content_range(resolve_byte_range("bytes=100-", 100), 100), "bytes */100");
}

TEST(LocalFileUrlTest, EncodesThePathAsOneComponentAndReadsItBack) {
    // The slash is encoded as well, so the whole path becomes one URL segment; only alphanumerics
    // and -_.!~*'() stay literal.
    EXPECT_EQ(encode_uri_component("/Movies/a b/ü-_.!~*'().mp4"), "%2FMovies%2Fa%20b%2F%C3%BC-_.!~*'().mp4");
    EXPECT_EQ(encode_uri_component("%#?&+"), "%25%23%3F%26%2B");
    const std::string token = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(local_file_url(local_file_base(8080, token), "/a b"), "http://127.0.0.1:8080/" + token + "/%2Fa%20b");

    struct Case {
        std::string raw;
        std::optional<fs::path> path;
    };
    // The token must be the exact first segment and the decoded remainder must be absolute.
    // Literal slashes after the token are also accepted. Bad or truncated escapes, an encoded NUL
    // and a request without a leading slash are refused.
    const std::vector<Case> cases = {
        {"/" + token + "/%2Fhome%2Fu%2Fclip%20one.mp4", fs::path("/home/u/clip one.mp4")},
        {"/" + token + "/%2F%C3%BC.mp4", fs::path("/\xc3\xbc.mp4")},
        {"/" + token + "//plain/slashes.mp4", fs::path("/plain/slashes.mp4")},
        {"/" + token + "/relative.mp4", std::nullopt},
        {"/" + token + "/", std::nullopt},
        {"/" + token, std::nullopt},
        {"/" + token + "x/%2Fetc%2Fhosts", std::nullopt},
        {"/" + token.substr(1) + "/%2Fetc%2Fhosts", std::nullopt},
        {"/%2Fetc%2Fhosts", std::nullopt},
        {"/" + token + "/%2Fetc%2", std::nullopt},
        {"/" + token + "/%2Fetc%zz", std::nullopt},
        {"/" + token + "/%2Fetc%00hosts", std::nullopt},
        {token + "/%2Fetc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(local_file_from_request(c.raw, token), c.path);
    }
    // Tokens are 32 characters and differ from call to call.
    EXPECT_EQ(make_access_token().size(), 32u);
    EXPECT_NE(make_access_token(), make_access_token());
}

// Builds a tree named by process id containing a hidden folder, a hidden file, a link into the
// hidden folder, a hidden-named link to the visible folder and a dangling link.
class FileScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("scope_test_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "clips");
        fs::create_directories(root_ / ".hidden");
        std::ofstream(root_ / "clips" / "a.mp4") << "a";
        std::ofstream(root_ / "clips" / ".b.mp4") << "b";
        std::ofstream(root_ / ".hidden" / "c.mp4") << "c";
        fs::create_symlink(root_ / ".hidden" / "c.mp4", root_ / "clips" / "into-hidden.mp4");
        fs::create_directory_symlink(root_ / "clips", root_ / ".alias");
        fs::create_symlink(root_ / "nowhere", root_ / "clips" / "dangling.mp4");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(FileScopeTest, CanonicalPathMayNotPassThroughADotComponent) {
    struct Case {
        fs::path path;
        ScopeVerdict verdict;
    };
    // Links and ".." are resolved before judging, so a hidden link name pointing at a visible file
    // is allowed, while a visible link into a hidden folder is hidden. Dangling links count as
    // missing. Only allowed checks carry the canonical path.
    const std::vector<Case> cases = {
        {root_ / "clips" / "a.mp4", ScopeVerdict::allowed},
        {root_ / "clips" / ".." / "clips" / "a.mp4", ScopeVerdict::allowed},
        // A hidden link name is fine when what it names is not hidden.
        {root_ / ".alias" / "a.mp4", ScopeVerdict::allowed},
        {root_ / "clips" / ".b.mp4", ScopeVerdict::hidden},
        {root_ / ".hidden" / "c.mp4", ScopeVerdict::hidden},
        {root_ / "clips" / "into-hidden.mp4", ScopeVerdict::hidden},
        {root_ / "clips" / "missing.mp4", ScopeVerdict::missing},
        {root_ / "clips" / "dangling.mp4", ScopeVerdict::missing},
        {root_ / "clips", ScopeVerdict::not_a_file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        ScopeCheck check = check_file_scope(c.path);
        EXPECT_EQ(check.verdict, c.verdict);
        if (c.verdict == ScopeVerdict::allowed) {
            EXPECT_EQ(check.canonical, fs::canonical(root_ / "clips" / "a.mp4"));
        }
    }
}

// Extensions match without regard to case; a missing or unknown extension gives
// application/octet-stream.
TEST(LocalFileContentType, ByExtensionIgnoringCase) {
    EXPECT_EQ(local_file_content_type("/a/b.MP4"), "video/mp4");
    EXPECT_EQ(local_file_content_type("/a/b.mov"), "video/quicktime");
    EXPECT_EQ(local_file_content_type("/a/b.m4a"), "audio/mp4");
    EXPECT_EQ(local_file_content_type("/a/b.jpg"), "image/jpeg");
    EXPECT_EQ(local_file_content_type("/a/noext"), "application/octet-stream");
}

}  // namespace
