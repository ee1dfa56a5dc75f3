#pragma once
// The Windows INI profile functions, byte-exact: section and key names match without regard to
// case (blanks around a section's name inside its brackets do not count), only the first section
// of a name counts, values wrapped in matching quotes come back without them, a read returns at
// most 1023 characters, a write replaces the value where it stands or appends the key to the end
// of its section (appending the section, or creating the file, when needed) and leaves every other
// line byte for byte; each write is on disk when the call returns. CR LF, LF and a lone CR each
// end a line; the lines a write adds end in CR LF. No file is held open between calls.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace konsivo {

// "Unable to write to %s" with the file's path.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const std::string& path);
};

// A missing key (no file, section or key) gives defaultValue without its trailing blanks.
std::string iniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue);
// Decimal with an optional sign, or "$", "0x", "0X" and hex digits whose value fits 32 bits (the
// bit pattern kept: at most 8 digits after any leading zeros); anything else, an empty value
// included, gives defaultValue.
std::int32_t iniReadInteger(const std::string& path, std::string_view section, std::string_view key,
                            std::int32_t defaultValue);
// Throws IniWriteError.
void iniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value);
void iniWriteInteger(const std::string& path, std::string_view section, std::string_view key,
                     std::int32_t value);

// The integer syntax above, on its own (leading spaces and tabs allowed, nothing after the
// digits); false, with out untouched, when text is not an integer.
bool parseDelphiInteger(std::string_view text, std::int32_t& out);

// The rules above on the text of a file, for the functions above and for tests.
// The value of the first entry named key in the first section named section, unquoted and cut to
// IniMaxValueLength characters; false when there is none.
bool iniLookup(std::string_view text, std::string_view section, std::string_view key,
               std::string& value);
// The text with the key written: the entry's value replaced where it stands, or "key=value" CR LF
// added after the last non-blank line of the first section of that name, or "[section]" CR LF
// "key=value" CR LF added at the end (after a CR LF when the last line has no line end). Every
// other byte stays.
std::string iniUpdatedText(std::string_view text, std::string_view section, std::string_view key,
                           std::string_view value);

// What a string read returns at most (the profile functions' 1024-byte buffer).
constexpr std::size_t IniMaxValueLength = 1023;

}  // namespace konsivo
