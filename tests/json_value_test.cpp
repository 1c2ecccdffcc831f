// The generic JSON value: parsing with fault positions, the number kinds, the float form,
// string escapes, the wording of found values, and a public conformance suite.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <regex>
#include <string>

#include "json/value.h"
#include "support/files.h"

namespace json = montavo::json;

namespace {

// One input text and the exact error message parse must give for it.
struct ParseFault {
    std::string text;
    std::string message;
};

class ParseFaults : public testing::TestWithParam<ParseFault> {};

TEST_P(ParseFaults, GiveTheMessageWithPosition) {
    auto result = json::parse(GetParam().text);
    ASSERT_FALSE(result.ok()) << GetParam().text;
    EXPECT_EQ(result.error(), GetParam().message) << GetParam().text;
}

// Positions count lines from 1 and characters consumed on the line from 0, so empty input is
// column 0. A fault just after a newline is column 0 of the next line. A leading byte-order mark
// is not skipped and fails at column 1. Premature ends report the position where input ran out,
// e.g. "tru" at column 3.
INSTANTIATE_TEST_SUITE_P(
    Value, ParseFaults,
    testing::Values(
        ParseFault{"", "EOF while parsing a value at line 1 column 0"},
        ParseFault{"  \n ", "EOF while parsing a value at line 2 column 1"},
        ParseFault{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        ParseFault{"[1,]", "trailing comma at line 1 column 4"},
        ParseFault{"{\"a\":1,}", "trailing comma at line 1 column 8"},
        ParseFault{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        ParseFault{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        ParseFault{"{\"a\" 1}", "expected `:` at line 1 column 6"},
        ParseFault{"{a:1}", "key must be a string at line 1 column 2"},
        ParseFault{"[", "EOF while parsing a list at line 1 column 1"},
        ParseFault{"{", "EOF while parsing an object at line 1 column 1"},
        ParseFault{"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
        ParseFault{"\"abc", "EOF while parsing a string at line 1 column 4"},
        ParseFault{"tru", "EOF while parsing a value at line 1 column 3"},
        ParseFault{"nul1", "expected ident at line 1 column 4"},
        ParseFault{"[x]", "expected value at line 1 column 2"},
        ParseFault{"\"\\q\"", "invalid escape at line 1 column 3"},
        ParseFault{"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        ParseFault{"\"\\uG123\"", "invalid escape at line 1 column 4"},
        ParseFault{"\"\\u12\",", "invalid escape at line 1 column 6"},
        ParseFault{"\"\\u1G", "invalid escape at line 1 column 5"},
        ParseFault{"\"\\uD800\\u00G0\"", "invalid escape at line 1 column 12"},
        ParseFault{"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        ParseFault{"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        ParseFault{"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
        ParseFault{"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        ParseFault{"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        ParseFault{"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        ParseFault{"[\"a\nb\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        ParseFault{"\"\xC3\x28\"", "invalid unicode code point at line 1 column 4"},
        ParseFault{"01", "invalid number at line 1 column 2"},
        ParseFault{"-", "EOF while parsing a value at line 1 column 1"},
        ParseFault{"-x", "invalid number at line 1 column 2"},
        ParseFault{"1.", "EOF while parsing a value at line 1 column 2"},
        ParseFault{"1.e5", "invalid number at line 1 column 3"},
        ParseFault{"1e", "EOF while parsing a value at line 1 column 2"},
        ParseFault{"1e+x", "invalid number at line 1 column 4"},
        ParseFault{"1e400", "number out of range at line 1 column 5"},
        ParseFault{"-1.5e999", "number out of range at line 1 column 8"},
        ParseFault{"{} x", "trailing characters at line 1 column 4"},
        ParseFault{"1\n\n  2", "trailing characters at line 3 column 3"}));

// 127 nested arrays parse, and the 128th opening bracket trips the limit at column 128. Each
// object level "{\"a\":" is five characters, so the 128th brace sits at 127×5+1 = 636.
TEST(Value, NestingStopsAtTheHundredTwentyEighthLevel) {
    std::string ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(json::parse(ok).ok());
    std::string deep = std::string(128, '[') + std::string(128, ']');
    EXPECT_EQ(json::parse(deep).error(), "recursion limit exceeded at line 1 column 128");
    std::string objects;
    for (int i = 0; i < 128; ++i) objects += "{\"a\":";
    EXPECT_EQ(json::parse(objects).error(), "recursion limit exceeded at line 1 column 636");
}

TEST(Value, NumberKinds) {
    struct Case {
        const char* text;
        json::Kind kind;
        double value;
    };
    // Integers that fit uint64 are Unsigned and negatives that fit int64 are Negative. Anything
    // outside those ranges, anything with a fraction or exponent, and "-0" become Float. Underflow
    // such as 123e-10000000 yields 0.0, whereas overflow like 1e400 is an error.
    const Case cases[] = {
        {"0", json::Kind::Unsigned, 0},
        {"18446744073709551615", json::Kind::Unsigned, 18446744073709551615.0},
        {"18446744073709551616", json::Kind::Float, 18446744073709551616.0},
        {"-1", json::Kind::Negative, -1},
        {"-9223372036854775808", json::Kind::Negative, -9223372036854775808.0},
        {"-9223372036854775809", json::Kind::Float, -9223372036854775809.0},
        {"-0", json::Kind::Float, -0.0},
        {"1920.0", json::Kind::Float, 1920},
        {"1e3", json::Kind::Float, 1000},
        {"1E-2", json::Kind::Float, 0.01},
        {"123e-10000000", json::Kind::Float, 0.0},
        {"0.1", json::Kind::Float, 0.1},
    };
    for (const Case& c : cases) {
        auto v = json::parse(c.text);
        ASSERT_TRUE(v.ok()) << c.text << ": " << v.error();
        EXPECT_EQ(v->kind(), c.kind) << c.text;
        EXPECT_EQ(v->as_double(), c.value) << c.text;
    }
    EXPECT_EQ(json::parse("18446744073709551615")->as_unsigned(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(json::parse("-9223372036854775808")->as_negative(), std::numeric_limits<std::int64_t>::min());
    // "-0" keeps its sign bit as a float instead of collapsing to unsigned zero.
    EXPECT_TRUE(std::signbit(json::parse("-0")->as_float()));
}

// Built values follow the same kinds as parsed ones: a signed zero or positive value is Unsigned,
// and a negative value is Negative. That is why a built -5 compares equal to a parsed one.
TEST(Value, IntegersKeepTheirKindWhenBuilt) {
    EXPECT_TRUE(json::Value(5).is_unsigned());
    EXPECT_TRUE(json::Value(std::uint32_t{5}).is_unsigned());
    EXPECT_TRUE(json::Value(std::int64_t{0}).is_unsigned());
    EXPECT_EQ(json::Value(-5).as_negative(), -5);
    EXPECT_EQ(json::Value(std::numeric_limits<std::uint64_t>::max()).as_unsigned(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(json::Value(true).is_bool());
    EXPECT_TRUE(json::Value(2.0).is_float());
    EXPECT_EQ(json::Value(-5), json::parse("-5").value());
}

TEST(Value, StringsDecodeEscapesAndSurrogatePairs) {
    auto v = json::parse(R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20AC", "\ud834\udd1e", "caf\u00e9 ☕"])");
    ASSERT_TRUE(v.ok()) << v.error();
    const auto& a = v->as_array();
    EXPECT_EQ(a[0].as_string(), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(a[1].as_string(), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(a[2].as_string(), "\xF0\x9D\x84\x9E");
    EXPECT_EQ(a[3].as_string(), "caf\xC3\xA9 \xE2\x98\x95");
}

TEST(Value, ObjectsHoldEachKeyOnceInByteOrderAndTheLaterValueWins) {
    // Members are sorted by raw bytes, so uppercase "B" precedes "a" and the multi-byte key comes
    // last. The duplicate "b" keeps its later value 4, leaving four members.
    auto v = json::parse(R"({"b":1,"a":2,"B":3,"b":4,"é":5})");
    ASSERT_TRUE(v.ok());
    const auto& members = v->as_object();
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].first, "B");
    EXPECT_EQ(members[1].first, "a");
    EXPECT_EQ(members[2].first, "b");
    EXPECT_EQ(members[3].first, "\xC3\xA9");
    EXPECT_EQ(v->find("b")->as_unsigned(), 4u);
    EXPECT_EQ(v->find("c"), nullptr);
    // find gives null both for a missing key and on a value that is not an object.
    EXPECT_EQ(json::Value(true).find("a"), nullptr);
}

TEST(Value, DescribesFoundValuesInTheReadersWording) {
    struct Case {
        const char* text;
        const char* wording;
    };
    const Case cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"5", "integer `5`"},
        {"-5", "integer `-5`"},
        {"1.5", "floating point `1.5`"},
        {"1920.0", "floating point `1920.0`"},
        {"1e20", "floating point `1e+20`"},
        {R"("x")", R"(string "x")"},
        {R"("a\"b\\c\n\t\u0001\u007f")", R"(string "a\"b\\c\n\t\u{1}\u{7f}")"},
        {"[]", "sequence"},
        {"{}", "map"},
    };
    for (const Case& c : cases) {
        auto v = json::parse(c.text);
        ASSERT_TRUE(v.ok()) << c.text;
        EXPECT_EQ(json::describe(*v), c.wording) << c.text;
    }
}

TEST(Value, FloatForm) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole values get ".0". Magnitudes from 1e-5 up to just below 1e16 are written plainly, and
    // outside that range an exponent is used ("1e-6", "1e+16"). Digits are the shortest that read
    // back exactly, hence 0.30000000000000004. Infinities and NaN become null.
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {30.0, "30.0"},
        {1920.0, "1920.0"},
        {12.5, "12.5"},
        {-1.5, "-1.5"},
        {0.5, "0.5"},
        {0.04, "0.04"},
        {0.00001, "0.00001"},
        {0.000012, "0.000012"},
        {0.000001, "1e-6"},
        {0.00000015, "1.5e-7"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.2345e20, "1.2345e+20"},
        {123456.789, "123456.789"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(json::float_text(c.value), c.text) << c.text;
}

TEST(Value, FloatFormReadsBackToTheSameDouble) {
    // Fixed seed so every run checks the same 20000 bit patterns.
    std::mt19937_64 random(20261217);
    for (int i = 0; i < 20000; ++i) {
        double d = std::bit_cast<double>(random());
        // Non-finite values print as null and could not read back as floats, so they are skipped.
        if (!std::isfinite(d)) continue;
        std::string text = json::float_text(d);
        auto back = json::parse(text);
        ASSERT_TRUE(back.ok()) << text;
        ASSERT_TRUE(back->is_float()) << text;
        // Bits are compared rather than values, so signed zeros and subnormals must survive
        // exactly.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back->as_float()), std::bit_cast<std::uint64_t>(d)) << text;
    }
}

TEST(Value, QuoteEscapesOnlyWhatJsonRequires) {
    EXPECT_EQ(json::quote("plain / é ☕"), "\"plain / \xC3\xA9 \xE2\x98\x95\"");
    EXPECT_EQ(json::quote("\"\\"), R"("\"\\")");
    EXPECT_EQ(json::quote("\b\t\n\f\r"), R"("\b\t\n\f\r")");
    EXPECT_EQ(json::quote(std::string("\x00\x01\x1f\x7f", 4)), "\"\\u0000\\u0001\\u001f\x7f\"");
}

TEST(Value, CompactWritingRoundTrips) {
    const char* text = R"({"a":[1,-2,3.5,1e+16,true,false,null],"b":{"c":"d\n"},"e":[],"f":{}})";
    auto v = json::parse(text);
    ASSERT_TRUE(v.ok());
    // Compact output has no whitespace and writes 1e+16 in the same form it was read, so the text
    // reproduces byte for byte.
    EXPECT_EQ(json::write_compact(*v), text);
    EXPECT_EQ(json::parse(json::write_compact(*v)).value(), *v);
}

// JSONTestSuite: y_ must parse, n_ must be refused with a positioned reader text,
// i_ may go either way but must not crash.
TEST(Value, ConformanceSuite) {
    // MONTAVO_TESTDATA_DIR must be defined at build time to point at the test data tree.
    const std::filesystem::path dir = std::filesystem::path(MONTAVO_TESTDATA_DIR) / "json-test-suite" / "test_parsing";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    // Every refusal must end in the " at line N column M" form used by the messages above.
    const std::regex positioned(".+ at line [0-9]+ column [0-9]+");
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::string text = montavo::test::slurp(entry.path());
        auto result = json::parse(text);
        // rfind from position 0 is a prefix test; files with other prefixes are only parsed, to
        // show they do not crash.
        if (name.rfind("y_", 0) == 0) {
            EXPECT_TRUE(result.ok()) << name << ": " << result.error();
        } else if (name.rfind("n_", 0) == 0) {
            EXPECT_FALSE(result.ok()) << name;
            if (!result.ok()) {
                EXPECT_TRUE(std::regex_match(result.error(), positioned)) << name << ": " << result.error();
            }
        }
    }
}

}  // namespace
