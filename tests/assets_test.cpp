/*
 * Exercises asset serving from a table of Brotli-compressed files. The fixture compresses a few
 * pages, a script, a stylesheet and an icon into an AssetRecord whose table maps request paths to
 * spans over bytes the fixture owns. The tests then check path lookup, the fallbacks to folder and
 * entry documents, refusal when stored data is damaged or the table is empty, and how the content
 * type is chosen.
 */
#include "web/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <list>
#include <vector>

namespace {

using montavo::shell::AssetRecord;
using montavo::shell::serve_asset;

// This is the entry document. The rows expect any path that resolves to no key to get it.
const std::string kIndex =
    "<!doctype html>\n<html lang=\"en\"><head><script type=\"module\" crossorigin "
    "src=\"/assets/index-abc.js\"></script></head><body><div id=\"root\"></div></body></html>";
// The script text holds an html tag in the middle, yet its lookup case still expects
// text/javascript.
const std::string kScript = "console.log('<html>');";
const std::string kStyle = "body{color:red}";
const std::string kIcon = "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>";
const std::string kDocs = "<html><body>docs</body></html>";
const std::string kSpaced = "spaced";

class AssetsTest : public ::testing::Test {
protected:
    // Compresses the bytes at quality 9 into a buffer sized by the encoder's worst-case bound plus
    // slack. It then shrinks the buffer to the written size and stores a span over it under key.
    void add(const std::string& key, const std::string& bytes) {
        std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
        // The buffers live in a std::list because the table's spans point into them. List elements
        // never move when more are added, whereas a growing vector of buffers could relocate them
        // and leave the spans dangling.
        auto& stored = streams_.emplace_back(size);
        // size is in-out: the buffer capacity going in, the bytes written coming out. An ASSERT in
        // a void helper only returns from add, so a failed compression leaves that key out of the
        // table.
        ASSERT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                          reinterpret_cast<const uint8_t*>(bytes.data()), &size, stored.data()));
        stored.resize(size);
        record_.table.emplace(key, std::span<const uint8_t>(stored));
    }

    void SetUp() override {
        add("/index.html", kIndex);
        add("/assets/index-abc.js", kScript);
        add("/assets/index-def.css", kStyle);
        add("/vite.svg", kIcon);
        add("/docs/index.html", kDocs);
        // /guide.html shares the docs body, so the /guide row shows the .html fallback separately
        // from the /docs folder index.
        add("/guide.html", kDocs);
        // This key holds a literal space and is reached through the percent-encoded request path.
        add("/a b.txt", kSpaced);
    }

    // streams_ is declared before record_, so it is destroyed after record_, and the spans never
    // outlive their bytes.
    std::list<std::vector<uint8_t>> streams_;
    AssetRecord record_;
};

TEST_F(AssetsTest, LookupAndFallbacks) {
    struct Case {
        std::string path;
        const std::string* body;
        std::string type;
    };
    // By these rows a path resolves to an exact key, to the path plus .html, or to the folder's
    // index.html. Anything else, including percent escapes that do not decode, gets the entry
    // document as text/html.
    const std::vector<Case> cases = {
        {"", &kIndex, "text/html"},
        {"/", &kIndex, "text/html"},
        {"/index", &kIndex, "text/html"},
        {"/index.html", &kIndex, "text/html"},
        {"/assets/index-abc.js", &kScript, "text/javascript"},
        {"/assets/index-def.css", &kStyle, "text/css"},
        {"/vite.svg", &kIcon, "image/svg+xml"},
        {"/guide", &kDocs, "text/html"},
        {"/docs", &kDocs, "text/html"},
        {"/docs/", &kDocs, "text/html"},
        {"/a%20b.txt", &kSpaced, "text/plain"},
        // A script of an older build, or any unknown path, gets the entry document.
        {"/assets/index-old.js", &kIndex, "text/html"},
        {"/settings/deep/link", &kIndex, "text/html"},
        {"/%ff%fe", &kIndex, "text/html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto answer = serve_asset(record_, c.path);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->body, *c.body);
        EXPECT_EQ(answer->content_type, c.type);
    }
}

TEST_F(AssetsTest, DamagedOrMissingEntryDocumentAnswersNothing) {
    EXPECT_FALSE(montavo::shell::lookup_asset(record_, "/missing").has_value());

    // Dropping the last two compressed bytes makes decompression fail. lookup_asset then answers
    // nothing rather than a partial body.
    std::vector<uint8_t> cut(record_.table.at("/index.html").begin(), record_.table.at("/index.html").end() - 2);
    // cut is a local vector that lives until the test ends, so the replacement span stays valid
    // for the lookup below.
    record_.table["/index.html"] = std::span<const uint8_t>(cut);
    EXPECT_FALSE(montavo::shell::lookup_asset(record_, "/index.html").has_value());

    AssetRecord empty;
    // With no entry document in the table, even the fallback has nothing to answer.
    EXPECT_FALSE(serve_asset(empty, "/").has_value());
}

// An .svg name wins even over html-looking content. An html signature after leading blanks beats
// the .js extension, and a binary signature beats an unknown extension. Only then does the
// extension decide, with application/octet-stream when nothing matches.
TEST(AssetContentType, SvgByNameThenSignatureThenExtension) {
    using montavo::shell::asset_content_type;
    EXPECT_EQ(asset_content_type("x.svg", "<html>"), "image/svg+xml");
    EXPECT_EQ(asset_content_type("x.js", "  <!DOCTYPE html>"), "text/html");
    EXPECT_EQ(asset_content_type("x.bin", std::string("\x89PNG\r\n\x1a\n", 8)), "image/png");
    EXPECT_EQ(asset_content_type("x.css", "a{}"), "text/css");
    EXPECT_EQ(asset_content_type("x.unknown", "abc"), "application/octet-stream");
}

}  // namespace
