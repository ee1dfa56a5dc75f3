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
#include <vector>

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
// A count (how many records to keep, how many days): iniReadInteger, with a negative number read
// as 0. "Fewer than none" can only mean none; read as unlimited it could fill the disk of a plant
// PC that nobody watches.
std::int32_t iniReadCount(const std::string& path, std::string_view section, std::string_view key,
                          std::int32_t defaultValue);
// iniLookupStored on the file's text; false also when the file cannot be read.
bool iniReadStored(const std::string& path, std::string_view section, std::string_view key,
                   std::string& stored);
// Throws IniWriteError.
void iniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value);
void iniWriteInteger(const std::string& path, std::string_view section, std::string_view key,
                     std::int32_t value);

// One write of iniWriteEntries.
struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

// The writes that one handler makes to one file, as one rewrite: the file is read once, the
// entries are written into its text in their order as iniWriteString writes them, and the file is
// replaced once (one temporary file, one fsync, one rename), so each fsync, which may take tens of
// milliseconds on an SD card, is paid once. The file then holds exactly the bytes that the writes
// made one by one would leave. On failure nothing is written and the file is as it was, which is
// what the writes one by one leave when their first write fails (a file that cannot be replaced
// fails at the first): std::invalid_argument for a line end in any entry, before the file is
// touched; IniWriteError with the file's path when the file cannot be read or replaced. No
// entries: the file is not touched.
void iniWriteEntries(const std::string& path, const std::vector<IniEntry>& entries);

// The integer syntax above, on its own (leading spaces and tabs allowed, nothing after the
// digits); false, with out untouched, when text is not an integer.
bool parseProfileInteger(std::string_view text, std::int32_t& out);

// The rules above on the text of a file, for the functions above and for tests.
// The value of the first entry named key in the first section named section, unquoted and cut to
// IniMaxValueLength characters; false when there is none.
bool iniLookup(std::string_view text, std::string_view section, std::string_view key,
               std::string& value);
// The value of that entry as it stands in the text, for writing it back unchanged: everything after
// "=" and the blanks that follow it up to the line's end, quotes and trailing blanks included, not
// cut. Written with iniWriteString it leaves the line byte for byte; false when there is none.
bool iniLookupStored(std::string_view text, std::string_view section, std::string_view key,
                     std::string& stored);
// The text with the key written: the entry's value replaced where it stands, or "key=value" CR LF
// added after the last non-blank line of the first section of that name, or "[section]" CR LF
// "key=value" CR LF added at the end (after a CR LF when the last line has no line end). Every
// other byte stays.
std::string iniUpdatedText(std::string_view text, std::string_view section, std::string_view key,
                           std::string_view value);

// What a string read returns at most (the profile functions' 1024-byte buffer).
constexpr std::size_t IniMaxValueLength = 1023;

}  // namespace konsivo
