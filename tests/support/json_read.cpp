#include "support/json_read.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>

namespace konsivo::test {

namespace {

const Json& undefined()
{
    static const Json none;
    return none;
}

const std::string& emptyText()
{
    static const std::string none;
    return none;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

class JsonParser {
public:
    explicit JsonParser(std::string_view text)
        : text_(text)
    {}

    std::optional<Json> document(std::string* error)
    {
        Json root;
        bool ok = value(root, 0);
        if (ok) {
            space();
            ok = at_ == text_.size() || fail("text after the value");
        }
        if (!ok) {
            if (error)
                *error = reason_ + " at byte " + std::to_string(at_);
            return std::nullopt;
        }
        return root;
    }

private:
    static constexpr int MaxDepth = 64;

    bool fail(const char* reason)
    {
        if (reason_.empty())
            reason_ = reason;
        return false;
    }

    void space()
    {
        while (
            at_ < text_.size() &&
            (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    bool literal(std::string_view word)
    {
        if (text_.substr(at_, word.size()) != word)
            return fail("no JSON value");
        at_ += word.size();
        return true;
    }

    bool value(Json& out, int depth)
    {
        if (depth > MaxDepth)
            return fail("nested too deep");
        space();
        if (at_ >= text_.size())
            return fail("the text ends where a value belongs");
        switch (text_[at_]) {
        case 'n': out.type_ = Json::Type::Null; return literal("null");
        case 't':
            out.type_ = Json::Type::Boolean;
            out.boolean_ = true;
            return literal("true");
        case 'f': out.type_ = Json::Type::Boolean; return literal("false");
        case '"': out.type_ = Json::Type::String; return string(out.text_);
        case '[': out.type_ = Json::Type::Array; return array(out, depth);
        case '{': out.type_ = Json::Type::Object; return object(out, depth);
        default: out.type_ = Json::Type::Number; return number(out);
        }
    }

    bool array(Json& out, int depth)
    {
        ++at_;
        space();
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            out.elements_.emplace_back();
            if (!value(out.elements_.back(), depth + 1))
                return false;
            space();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ']') {
                ++at_;
                return true;
            }
            return fail("no , or ] after an element");
        }
    }

    bool object(Json& out, int depth)
    {
        ++at_;
        space();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            space();
            std::string key;
            if (at_ >= text_.size() || text_[at_] != '"')
                return fail("no key");
            if (!string(key))
                return false;
            if (out.contains(key))
                return fail("a key twice");
            space();
            if (at_ >= text_.size() || text_[at_] != ':')
                return fail("no : after a key");
            ++at_;
            out.members_.emplace_back(std::move(key), Json());
            if (!value(out.members_.back().second, depth + 1))
                return false;
            space();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') {
                ++at_;
                return true;
            }
            return fail("no , or } after a member");
        }
    }

    bool hex4(char32_t& c)
    {
        if (at_ + 4 > text_.size())
            return fail("a short \\u escape");
        c = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            c <<= 4;
            if (h >= '0' && h <= '9')
                c |= static_cast<char32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                c |= static_cast<char32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                c |= static_cast<char32_t>(h - 'A' + 10);
            else
                return fail("a bad \\u escape");
        }
        return true;
    }

    bool string(std::string& out)
    {
        ++at_;
        for (;;) {
            if (at_ >= text_.size())
                return fail("an unended string");
            const auto b = static_cast<unsigned char>(text_[at_++]);
            if (b == '"')
                return true;
            if (b < 0x20)
                return fail("a control character in a string");
            if (b != '\\') {
                out += static_cast<char>(b);
                continue;
            }
            if (at_ >= text_.size())
                return fail("an unended escape");
            const char e = text_[at_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char32_t c = 0;
                if (!hex4(c))
                    return false;
                if (c >= 0xDC00 && c <= 0xDFFF)
                    return fail("a lone low surrogate");
                if (c >= 0xD800 && c <= 0xDBFF) {
                    char32_t low = 0;
                    if (text_.substr(at_, 2) != "\\u")
                        return fail("a lone high surrogate");
                    at_ += 2;
                    if (!hex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return fail("a lone high surrogate");
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, c);
                break;
            }
            default: return fail("an unknown escape");
            }
        }
    }

    bool number(Json& out)
    {
        const std::size_t begin = at_;
        auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
                ++at_;
            return at_ - from;
        };
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        const std::size_t intStart = at_;
        const std::size_t intDigits = digits();
        if (intDigits == 0)
            return fail("no JSON value");
        if (intDigits > 1 && text_[intStart] == '0')
            return fail("a number with a leading zero");
        bool whole = true;
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            whole = false;
            if (digits() == 0)
                return fail("no digit after the decimal point");
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            whole = false;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-'))
                ++at_;
            if (digits() == 0)
                return fail("no digit in the exponent");
        }
        const char* first = text_.data() + begin;
        const char* last = text_.data() + at_;
        if (whole) {
            std::int64_t n = 0;
            if (std::from_chars(first, last, n).ec == std::errc())
                out.integer_ = n;
        }
        // The number's value as a double, also of a whole number (digit by digit: exact up to 2^53).
        if (out.integer_) {
            out.number_ = static_cast<double>(*out.integer_);
        } else {
            const std::string copy(first, last);
            out.number_ = std::strtod(copy.c_str(), nullptr);
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string reason_;
};

std::optional<std::int64_t> Json::integer() const
{
    return type_ == Type::Number ? integer_ : std::nullopt;
}

const std::string& Json::text() const { return type_ == Type::String ? text_ : emptyText(); }

std::size_t Json::size() const
{
    if (type_ == Type::Array)
        return elements_.size();
    if (type_ == Type::Object)
        return members_.size();
    return 0;
}

const Json& Json::operator[](std::size_t index) const
{
    return type_ == Type::Array && index < elements_.size() ? elements_[index] : undefined();
}

const Json& Json::operator[](std::string_view key) const
{
    if (type_ == Type::Object)
        for (const auto& [k, v] : members_)
            if (k == key)
                return v;
    return undefined();
}

bool Json::contains(std::string_view key) const { return !(*this)[key].isUndefined(); }

std::vector<std::string> Json::keys() const
{
    std::vector<std::string> keys;
    for (const auto& member : members_)
        keys.push_back(member.first);
    return keys;
}

std::optional<Json> Json::parse(std::string_view text, std::string* error)
{
    return JsonParser(text).document(error);
}

Json jsonOf(std::string_view text)
{
    std::string error;
    std::optional<Json> json = Json::parse(text, &error);
    if (!json) {
        ADD_FAILURE() << "no valid JSON: " << error << ": " << text;
        return Json();
    }
    return *json;
}

}  // namespace konsivo::test
