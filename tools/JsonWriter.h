#pragma once
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace PlmxmlHost {

/// Writes one JSON document as it goes: containers are opened and closed explicitly, so data of
/// any depth is written without recursion. Object members and the elements of block arrays stand
/// one per line; inline arrays (vectors, matrix rows) stay on one line.
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out(out) {}

    void beginObject();
    void endObject();
    /// An array whose elements stand one per line.
    void beginArray();
    /// An array written on one line, as are the containers inside it.
    void beginInlineArray();
    void endArray();
    /// The name of the next object member; the value follows with one of the calls below.
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text);  // null pointer: JSON null
    void value(const std::string& text) { value(std::string_view(text)); }
    void value(bool flag);
    void value(float number);
    void value(std::uint64_t number);
    void value(unsigned int number) { value(std::uint64_t(number)); }
    void value(int number);
    void null();
    /// An inline array of numbers.
    void numbers(const float* values, std::size_t count);

    /// The shortest text that reads back as the same 32-bit float (at most 9 significant digits);
    /// integral values without a fraction, -0 as 0, NaN and infinities as null.
    static std::string formatNumber(float number);
    /// The same into `buffer`; answers the length written.
    static std::size_t formatNumber(float number, char (&buffer)[32]);
    /// The text as a JSON string literal: quotes, backslashes and control characters escaped, bytes
    /// that are not valid UTF-8 replaced by U+FFFD.
    static std::string quote(std::string_view text);

private:
    struct Level {
        bool object;
        bool inlined;
        bool empty;
    };
    void beforeValue();
    void writeQuoted(std::string_view text);
    void newline(std::size_t depth);
    void close(char bracket);

    std::ostream& out;
    std::vector<Level> levels;
    bool afterKey = false;
};

}  // namespace PlmxmlHost
