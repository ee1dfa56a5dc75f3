// Fuzz target for the plant library's checks of a mapped segment. The input's bytes become a POSIX
// shared-memory object of this process's own (LIBSH_SEGMENT names it), and the program's side of
// the library goes through it as the consistency display does: MemShOpen, the identifiers of the
// ten variables, reads of identifiers 0 to 70, a text written to each variable, MemShClose. An
// input that opens is also served a second time as a restarted plant would serve it, closed and
// created anew with its entries moved one place on, and the identifiers are read again.
//
// The input may be of any layout version the library reads: the expectations take each entry's
// fields from where the header's version puts them.
//
// The header's process id is the one field the target sets itself (when the input has a non-zero
// one): the library lets go of a segment whose plant process is gone, and without a live process
// nothing past the header would be reached. A zero id stays, for that path.
//
// Checks: no crash and no access outside the mapping or the 64-byte buffer (the sanitizers and the
// mapping's end catch those); an identifier names the first entry that holds its name. Every read
// and write is checked against the segment's bytes as they are just before it (read through a
// descriptor of the target's own, not computed from the input, which the target's own writes and
// the restart have changed since): each call returns the one code the library's order of checks
// gives for those bytes (LIBSH_E_BUSY only where the entry's counter is odd, as nobody else writes
// this segment); a read changes nothing and, when it fails, leaves the buffer alone, and when it
// succeeds copies the value and not a byte more than its type's size; a write that fails changes
// nothing, and one that succeeds changes its own entry's counter (by 2) and value (whole words,
// zero-padded) and no other byte of the whole segment: not its flags, nor any other entry.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "libsh/layout.h"
#include "libsh/libsh.h"
#include "link/plant_variables.h"

namespace {

using konsivo::fuzz::check;

using konsivo::PlantVariables;
constexpr std::int32_t LastIdentRead = 70;
constexpr unsigned char Untouched = 0xA5;

const std::string& segmentName()
{
    static const std::string name = [] {
        std::string n = "/konsivo-fuzz-" + std::to_string(::getpid());
        ::setenv("LIBSH_SEGMENT", n.c_str(), 1);
        return n;
    }();
    return name;
}

std::uint32_t u32At(std::string_view bytes, std::size_t offset)
{
    std::uint32_t v = 0;
    if (offset + 4 <= bytes.size())
        std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

void publish(std::string_view bytes)
{
    const std::string& name = segmentName();
    ::shm_unlink(name.c_str());
    int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    check(fd >= 0, "creating the shared-memory object");
    bool ok = ::ftruncate(fd, off_t(bytes.size())) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? std::size_t(n) : 0;
    }
    ::close(fd);
    check(ok, "filling the shared-memory object");
}

// The object's bytes as they are now, read through a descriptor of its own rather than the
// library's mapping: every expectation starts from what the segment holds before the call (the
// target's own writes and the restart have changed it since the input was published).
std::string currentBytes()
{
    int fd = ::shm_open(segmentName().c_str(), O_RDONLY, 0);
    check(fd >= 0, "opening the segment to look at it");
    struct stat st = {};
    check(::fstat(fd, &st) == 0, "looking at the segment's size");
    std::string bytes(std::size_t(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        check(n > 0, "reading the segment");
        done += std::size_t(n);
    }
    ::close(fd);
    return bytes;
}

// Where the entries' fields lie, by the header's layout version. Only a segment that opened is
// looked into, and one that opened must have a version the library knows.
const libsh::EntryLayout& fieldsOf(std::string_view segment)
{
    const libsh::EntryLayout* layout = libsh::entryLayout(u32At(segment, libsh::HeaderVersion));
    check(layout != nullptr, "an opened segment has a known layout version",
          std::to_string(u32At(segment, libsh::HeaderVersion)));
    return *layout;
}

// The entry the segment bytes hold for a table index, when it lies inside them.
std::string_view entryBytes(std::string_view segment, std::size_t index)
{
    std::size_t at = libsh::HeaderSize + index * libsh::EntrySize;
    if (at + libsh::EntrySize > segment.size())
        return {};
    return segment.substr(at, libsh::EntrySize);
}

std::string_view entryName(const libsh::EntryLayout& fields, std::string_view entry)
{
    std::string_view field = entry.substr(fields.name, LIBSH_MAX_NAME);
    std::size_t end = field.find('\0');
    return end == std::string_view::npos ? std::string_view() : field.substr(0, end);
}

// The number of bytes a read of the entry copies, or 0 when its type and capacity do not agree
// (a byte of capacity 1, a double of 8, a text or block of 1 to 64): a damaged entry.
std::size_t valueSize(const libsh::EntryLayout& fields, std::string_view entry)
{
    auto type = static_cast<unsigned char>(entry[fields.type]);
    auto capacity = static_cast<unsigned char>(entry[fields.capacity]);
    switch (type) {
    case LIBSH_TYPE_BYTE: return capacity == 1 ? 1 : 0;
    case LIBSH_TYPE_DOUBLE: return capacity == 8 ? 8 : 0;
    case LIBSH_TYPE_TEXT:
    case LIBSH_TYPE_BLOCK: return capacity <= LIBSH_MAX_VALUE ? capacity : 0;
    default: return 0;
    }
}

std::uint64_t sequence(const libsh::EntryLayout& fields, std::string_view entry)
{
    std::uint64_t seq = 0;
    std::memcpy(&seq, entry.data() + fields.seq, sizeof seq);
    return seq;
}

// The first table index in segment whose entry holds name, or -1.
long firstEntryNamed(std::string_view segment, std::uint32_t count, std::string_view name)
{
    const libsh::EntryLayout& fields = fieldsOf(segment);
    for (std::size_t i = 0; i < count; ++i)
        if (entryName(fields, entryBytes(segment, i)) == name)
            return long(i);
    return -1;
}

// What the link should hold: whether it is open, the table's size, and the identifiers handed
// out by name (which follow their name into a new table); any other identifier is the table
// index plus one.
struct Link {
    bool open = false;
    std::uint32_t count = 0;
    std::int32_t idents[konsivo::VarCount] = {};

    long indexOf(std::int32_t ident, std::string_view segment) const
    {
        if (ident <= 0)
            return -1;
        for (std::size_t v = 0; v < PlantVariables.size(); ++v)
            if (idents[v] == ident)
                return firstEntryNamed(segment, count, PlantVariables[v].name);
        return std::uint32_t(ident) <= count ? long(ident - 1) : -1;
    }
};

enum class Access { Read, Write };

// The one code a call must return against segment, from the library's order of checks: the link,
// the identifier, (for reads) the offline mark, the entry's shape, a write in progress (an odd
// counter: nobody else writes this segment, so it stays odd and the call must give up busy).
int expectedCode(const Link& link, std::string_view segment, std::int32_t ident, Access access,
                 long& index)
{
    index = -1;
    if (!link.open)
        return LIBSH_E_NOT_OPEN;
    index = link.indexOf(ident, segment);
    if (index < 0)
        return LIBSH_E_BAD_IDENT;
    std::string_view entry = entryBytes(segment, std::size_t(index));
    check(!entry.empty(), "an opened segment holds its whole table", std::to_string(index));
    const libsh::EntryLayout& fields = fieldsOf(segment);
    if (access == Access::Read && entry[fields.offline] != 0)
        return LIBSH_E_OFFLINE;
    if (valueSize(fields, entry) == 0)
        return LIBSH_E_CORRUPT;
    if (sequence(fields, entry) & 1)
        return LIBSH_E_BUSY;
    return LIBSH_OK;
}

// Where a byte of the segment lies, for the messages.
std::string placeOf(std::string_view segment, std::size_t offset)
{
    if (offset < libsh::HeaderSize)
        return "header byte " + std::to_string(offset);
    const libsh::EntryLayout* fields = libsh::entryLayout(u32At(segment, libsh::HeaderVersion));
    std::size_t in = offset - libsh::HeaderSize;
    std::size_t within = in % libsh::EntrySize;
    auto inside = [within](std::size_t at, std::size_t size) {
        return within >= at && within < at + size;
    };
    const char* field = !fields                  ? "field"
        : inside(fields->name, LIBSH_MAX_NAME)   ? "name"
        : inside(fields->type, 1)                ? "type"
        : inside(fields->capacity, 1)            ? "capacity"
        : inside(fields->offline, 1)             ? "offline mark"
        : inside(fields->seq, 8)                 ? "sequence counter"
        : inside(fields->value, LIBSH_MAX_VALUE) ? "value"
                                                 : "spare bytes";
    return "entry " + std::to_string(in / libsh::EntrySize) + " " + field + " (byte " +
        std::to_string(within) + ")";
}

// The whole segment is as expected, byte for byte.
void checkSegment(const std::string& want, const std::string& got, const char* what,
                  const std::string& call)
{
    check(got.size() == want.size(), what, call + ": size " + std::to_string(want.size()),
          std::to_string(got.size()));
    auto diff = std::mismatch(want.begin(), want.end(), got.begin());
    if (diff.first == want.end())
        return;
    std::size_t at = std::size_t(diff.first - want.begin());
    std::string_view w(want), g(got);
    std::size_t from = at - at % 8;
    check(false, what, call + ", " + placeOf(want, at) + ": " + std::string(w.substr(from, 8)),
          std::string(g.substr(from, 8)));
}

void checkRead(const Link& link, std::int32_t ident, const char* when)
{
    std::string before = currentBytes();
    long index = -1;
    int want = expectedCode(link, before, ident, Access::Read, index);
    // Exactly the 64 bytes the program owns, so that a longer copy is caught.
    auto buffer = std::make_unique<unsigned char[]>(LIBSH_MAX_VALUE);
    std::memset(buffer.get(), Untouched, LIBSH_MAX_VALUE);
    std::int32_t rc = MemShReadVar(ident, buffer.get());
    std::string call = std::string(when) + " MemShReadVar(" + std::to_string(ident) + ")";
    check(rc == want, "a read returns the code the segment calls for",
          call + ": " + std::to_string(want), std::to_string(rc));
    checkSegment(before, currentBytes(), "a read changes nothing in the segment", call);
    if (rc != LIBSH_OK) {
        for (std::size_t i = 0; i < LIBSH_MAX_VALUE; ++i)
            check(buffer[i] == Untouched, "a failed read leaves the buffer alone", call,
                  std::to_string(i));
        return;
    }
    const libsh::EntryLayout& fields = fieldsOf(before);
    std::string_view entry = entryBytes(before, std::size_t(index));
    std::size_t size = valueSize(fields, entry);
    std::string_view value = entry.substr(fields.value, size);
    std::string_view got(reinterpret_cast<const char*>(buffer.get()), size);
    bool text = entry[fields.type] == LIBSH_TYPE_TEXT;
    if (text && value.find('\0') == std::string_view::npos) {
        // An unterminated text comes cut and terminated.
        check(got.substr(0, size - 1) == value.substr(0, size - 1) && got[size - 1] == '\0',
              "an unterminated text reads cut and terminated", value, got);
    } else {
        check(got == value, "a read copies the value the segment holds", value, got);
    }
    for (std::size_t i = size; i < LIBSH_MAX_VALUE; ++i)
        check(buffer[i] == Untouched, "a read copies no more than the value's size", call,
              std::to_string(i));
}

// What a read returns after a write of text into the entry: the type's size of the text, a text
// cut before its terminator or at capacity - 1 and padded with zeros.
std::string writtenValue(const libsh::EntryLayout& fields, std::string_view entry,
                         const char (&text)[LIBSH_MAX_VALUE])
{
    std::size_t size = valueSize(fields, entry);
    std::string value(text, size);
    if (entry[fields.type] == LIBSH_TYPE_TEXT) {
        std::size_t keep = std::min(std::strlen(text), size - 1);
        value.replace(keep, std::string::npos, size - keep, '\0');
    }
    return value;
}

// A write through ident changes exactly what the layout allows: on success the entry's sequence
// counter goes up by 2 and its value becomes the written one (whole words, zero-padded); every
// other byte of the segment stays, the entry's own name, type, capacity and offline mark and every
// other entry included. A write that fails changes nothing.
void checkedWrite(const Link& link, std::int32_t ident, const char (&text)[LIBSH_MAX_VALUE],
                  const char* when)
{
    std::string before = currentBytes();
    long index = -1;
    int want = expectedCode(link, before, ident, Access::Write, index);
    std::int32_t rc = MemShWriteVar(ident, text);
    std::string call = std::string(when) + " MemShWriteVar(" + std::to_string(ident) + ")";
    check(rc == want, "a write returns the code the segment calls for",
          call + ": " + std::to_string(want), std::to_string(rc));
    std::string expected = before;
    if (rc == LIBSH_OK) {
        std::size_t at = libsh::HeaderSize + std::size_t(index) * libsh::EntrySize;
        const libsh::EntryLayout& fields = fieldsOf(before);
        std::string_view entry = entryBytes(before, std::size_t(index));
        std::uint64_t seq = sequence(fields, entry) + 2;
        std::memcpy(expected.data() + at + fields.seq, &seq, sizeof seq);
        std::string value = writtenValue(fields, entry, text);
        value.resize((value.size() + 7) / 8 * 8, '\0');
        expected.replace(at + fields.value, value.size(), value);
    }
    checkSegment(expected, currentBytes(), "a write changes its own entry's counter and value only",
                 call);
}

void checkIdent(std::string_view segment, const char* name, std::int32_t ident, bool open,
                std::uint32_t count)
{
    check(ident >= 0, "an identifier is not negative", name, std::to_string(ident));
    if (!open) {
        check(ident == 0, "no identifiers without a link", name, std::to_string(ident));
        return;
    }
    long first = firstEntryNamed(segment, count, name);
    check(ident == first + 1, "an identifier names the first entry of its name",
          name + std::string(": ") + std::to_string(first + 1), std::to_string(ident));
}

// The plant closes its segment and comes back with the same entries one place further on: the
// link must attach to the new table at its next call, and an identifier handed out before must
// read the variable of its name there (or fail with a code when the new table has none).
void checkPlantRestart(const Link& link)
{
    std::string segment = currentBytes();
    std::string moved = segment;
    for (std::size_t i = 0; i < link.count; ++i)
        std::memcpy(moved.data() + libsh::HeaderSize + ((i + 1) % link.count) * libsh::EntrySize,
                    segment.data() + libsh::HeaderSize + i * libsh::EntrySize, libsh::EntrySize);

    int fd = ::shm_open(segmentName().c_str(), O_RDWR, 0);
    check(fd >= 0, "opening the segment to close it");
    std::uint32_t closed = libsh::StateClosed;
    check(::pwrite(fd, &closed, sizeof closed, libsh::HeaderState) == ssize_t(sizeof closed),
          "closing the segment");
    ::close(fd);
    publish(moved);

    for (std::int32_t ident : link.idents)
        if (ident > 0)
            checkRead(link, ident, "after the restart,");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string segment(reinterpret_cast<const char*>(data), size);
    if (segment.size() >= libsh::HeaderPid + 4 && u32At(segment, libsh::HeaderPid) != 0) {
        std::int32_t pid = ::getpid();
        std::memcpy(segment.data() + libsh::HeaderPid, &pid, sizeof pid);
    }
    publish(segment);

    std::int32_t opened = MemShOpen("/opt/konsivo/konsivo.bin");
    check(opened == 1 || opened == -LIBSH_E_NO_PLANT || opened == -LIBSH_E_CORRUPT,
          "MemShOpen gives 1 or a documented failure", "1, -2 or -4", std::to_string(opened));
    Link link;
    link.open = opened == 1;
    link.count = u32At(segment, libsh::HeaderCount);
    if (link.open)
        check(libsh::HeaderSize + std::size_t{link.count} * libsh::EntrySize <= segment.size(),
              "an opened segment holds its whole table", std::to_string(link.count),
              std::to_string(segment.size()));

    for (std::size_t v = 0; v < PlantVariables.size(); ++v) {
        link.idents[v] = MemShGetIdentVarName(PlantVariables[v].name);
        checkIdent(segment, PlantVariables[v].name, link.idents[v], link.open, link.count);
    }
    for (std::int32_t ident = 0; ident <= LastIdentRead; ++ident)
        checkRead(link, ident, "first");
    if (link.open && link.count > 1)
        checkPlantRestart(link);

    // The three mark texts go back as the program writes them (through the identifiers of their
    // names); any variable may be asked to take one, and each written text reads back as the
    // variable's type holds it.
    static const char markText[LIBSH_MAX_VALUE] = "57\xB0/30s";
    for (std::int32_t ident : link.idents) {
        if (ident <= 0)
            continue;
        checkedWrite(link, ident, markText, "by name,");
        checkRead(link, ident, "after the write,");
    }
    for (std::int32_t ident = 0; ident <= std::int32_t(PlantVariables.size()) + 1; ++ident)
        checkedWrite(link, ident, markText, "by number,");

    std::int32_t closed = MemShClose();
    check(closed == (link.open ? 1 : 0), "MemShClose tells whether a link was closed",
          link.open ? "1" : "0", std::to_string(closed));
    check(MemShClose() == 0, "a second MemShClose finds nothing open");
    ::shm_unlink(segmentName().c_str());
    return 0;
}
