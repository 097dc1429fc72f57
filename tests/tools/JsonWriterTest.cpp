/*
 * Checks the JSON text written for numbers, strings and nested documents. Numbers and strings go
 * through static functions and need no writer, while the nesting tests drive a writer over a
 * string stream, matching each begin with an end and following each key with its value. Tables
 * compare with literal text; random floats are instead read back with strtof.
 */
#include "tools/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

using PlmxmlHost::JsonWriter;

TEST(JsonWriter, FormatsNumbersShortestAndExact) {
    struct Case {
        float number;
        const char* text;
    };
    const Case cases[] = {
        // integral values carry no fraction
        {0.f, "0"},
        {-0.f, "0"},
        {1.f, "1"},
        {-3.f, "-3"},
        {1000.f, "1000"},
        {16777216.f, "16777216"},
        // fractions: the shortest text that reads back as the same float
        {0.1f, "0.1"},
        {0.5f, "0.5"},
        {-0.75f, "-0.75"},
        {0.70710677f, "0.70710677"},
        {1.0e-7f, "1e-07"},
        // no JSON number for these
        {std::numeric_limits<float>::quiet_NaN(), "null"},
        {std::numeric_limits<float>::infinity(), "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonWriter::formatNumber(c.number), c.text);
    }
}

TEST(JsonWriter, EveryFloatReadsBackWithAtMostNineDigits) {
    // The fixed seed repeats the same patterns on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 20000; ++i) {
        std::uint32_t pattern = bits(random);
        float number;
        // Drawing bit patterns instead of values reaches all magnitudes, including the subnormal
        // ones. NaN and infinity turn up too and are skipped, as they are written as null and
        // cannot be read back.
        std::memcpy(&number, &pattern, sizeof number);
        if (!std::isfinite(number)) continue;
        const std::string text = JsonWriter::formatNumber(number);
        SCOPED_TRACE(text);
        ASSERT_EQ(std::strtof(text.c_str(), nullptr), number);
        // Integral values are written out in full; the others need at most nine significant digits.
        if (std::trunc(number) == number) continue;
        std::size_t digits = 0;
        bool significant = false;
        // Counts from the first nonzero digit and leaves out the exponent: "0.70710677" gives 8,
        // "1e-07" gives 1.
        for (char c : text.substr(0, text.find('e'))) {
            significant = significant || (c >= '1' && c <= '9');
            digits += significant && c >= '0' && c <= '9';
        }
        EXPECT_LE(digits, 9u);
    }
}

TEST(JsonWriter, QuotesTextAsValidUtf8) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    // Some literals are split after a hex escape because the "d" and "e" that follow would be read
    // as more hex digits. Each invalid byte gets its own replacement: the two bytes C0 AF, an
    // overlong form, give two.
    const Case cases[] = {
        {"", "\"\""},
        {"car.plmxml", "\"car.plmxml\""},
        // escapes
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\cad", "\"C:\\\\cad\""},
        {"a\nb\tc", "\"a\\nb\\tc\""},
        {std::string("\x01", 1), "\"\\u0001\""},
        // UTF-8 passes through; invalid bytes become U+FFFD
        {"R\xC3\xA4"
         "der",
         "\"R\xC3\xA4"
         "der\""},
        {"\xE2\x82\xAC", "\"\xE2\x82\xAC\""},
        {"R\xE4"
         "der",
         "\"R\xEF\xBF\xBD"
         "der\""},
        {"\xC3", "\"\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonWriter::quote(c.text), c.quoted);
    }
}

TEST(JsonWriter, PutsMembersOnLinesAndVectorsInline) {
    std::ostringstream out;
    JsonWriter json(out);
    json.beginObject();
    json.key("name");
    json.value("car");
    json.key("none");
    // The cast selects the text overload, which writes a null pointer as null.
    json.value(static_cast<const char*>(nullptr));
    json.key("matrix");
    // Arrays begun inside an inline array stay on its line too, as the two rows show.
    json.beginInlineArray();
    const float row[2] = {1.f, 0.5f};
    json.numbers(row, 2);
    json.numbers(row, 2);
    json.endArray();
    json.key("children");
    json.beginArray();
    json.beginObject();
    json.key("active");
    json.value(true);
    json.endObject();
    json.beginArray();
    json.endArray();
    json.endArray();
    json.key("count");
    json.value(3u);
    // Closing the outermost value also ends the text with a line break.
    json.endObject();
    EXPECT_EQ(out.str(), "{\n"
                         "  \"name\": \"car\",\n"
                         "  \"none\": null,\n"
                         "  \"matrix\": [[1, 0.5], [1, 0.5]],\n"
                         "  \"children\": [\n"
                         "    {\n"
                         "      \"active\": true\n"
                         "    },\n"
                         "    []\n"
                         "  ],\n"
                         "  \"count\": 3\n"
                         "}\n");
}

TEST(JsonWriter, WritesVeryDeepDocumentsInLinearSpace) {
    constexpr int depth = 200000;
    std::ostringstream out;
    JsonWriter json(out);
    for (int i = 0; i < depth; ++i) json.beginArray();
    for (int i = 0; i < depth; ++i) json.endArray();
    const std::string text = out.str();
    EXPECT_EQ(text.front(), '[');
    // The limit is 56 million characters. Two blanks for each level without a bound would take
    // about 80 thousand million.
    EXPECT_EQ(text.substr(text.size() - 2), "]\n");
    // The indentation stops growing, so the text stays proportional to the depth.
    EXPECT_LT(text.size(), std::size_t(depth) * 2 * 140);
}
