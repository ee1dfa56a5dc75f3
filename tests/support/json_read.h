#pragma once
// JSON read back as a consumer reads it, without Qt, so that the suites that check the program's
// JSON run in both editions. Strict RFC 8259: one value with nothing after it, no duplicate key,
// no raw control character in a string, \u escapes (surrogate pairs too) turned into UTF-8.
// Written for the tests alone; a member that is not there reads as undefined, not as null.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace konsivo::test {

class Json {
public:
    enum class Type { Undefined, Null, Boolean, Number, String, Array, Object };

    Type type() const { return type_; }
    bool isUndefined() const { return type_ == Type::Undefined; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBoolean() const { return type_ == Type::Boolean; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }

    // The value, or the type's empty value when it is of another type.
    bool boolean() const { return type_ == Type::Boolean && boolean_; }
    double number() const { return type_ == Type::Number ? number_ : 0; }
    // A number without fraction or exponent, exactly; nothing for anything else.
    std::optional<std::int64_t> integer() const;
    // integer(), or -1 where there is none, for short comparisons.
    std::int64_t toInt() const { return integer().value_or(-1); }
    const std::string& text() const;

    // An array's elements or an object's members; 0 for anything else.
    std::size_t size() const;
    const Json& operator[](std::size_t index) const;  // undefined past the end
    const Json& operator[](std::string_view key) const;  // undefined when not there
    bool contains(std::string_view key) const;
    // An object's keys in the order written.
    std::vector<std::string> keys() const;

    // The document, or nothing with the reason and the byte offset in *error.
    static std::optional<Json> parse(std::string_view text, std::string* error = nullptr);

private:
    friend class JsonParser;
    Type type_ = Type::Undefined;
    bool boolean_ = false;
    double number_ = 0;
    std::optional<std::int64_t> integer_;
    std::string text_;
    std::vector<Json> elements_;
    std::vector<std::pair<std::string, Json>> members_;
};

// The document; a text that is no valid JSON fails the test that reads it (and gives undefined).
Json jsonOf(std::string_view text);

}  // namespace konsivo::test
