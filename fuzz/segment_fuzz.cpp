// Fuzz target for the plant library's checks of a mapped segment. The input's bytes become a POSIX
// shared-memory object of this process's own (LIBSH_SEGMENT names it), and the program's side of
// the library goes through it as the consistency display does: MemShOpen, the identifiers of the
// ten variables, reads of identifiers 0 to 70, a text written to each variable, MemShClose. An
// input that opens is also served a second time as a restarted plant would serve it, closed and
// created anew with its entries moved one place on, and the identifiers are read again.
//
// The header's process id is the one field the target sets itself (when the input has a non-zero
// one): the library lets go of a segment whose plant process is gone, and without a live process
// nothing past the header would be reached. A zero id stays, for that path.
//
// Checks: no crash and no access outside the mapping or the 64-byte buffer (the sanitizers and the
// mapping's end catch those); results are the documented codes; an identifier names an entry that
// holds that name; a read that fails leaves the buffer alone, one that succeeds copies the value
// the segment holds and not a byte more than its type's size.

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
using Idents = std::int32_t[konsivo::VarCount];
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

// The entry the segment bytes hold for a table index, when it lies inside them.
std::string_view entryBytes(std::string_view segment, std::size_t index)
{
    std::size_t at = libsh::HeaderSize + index * libsh::EntrySize;
    if (at + libsh::EntrySize > segment.size())
        return {};
    return segment.substr(at, libsh::EntrySize);
}

std::string_view entryName(std::string_view entry)
{
    std::string_view field = entry.substr(libsh::EntryName, LIBSH_MAX_NAME);
    std::size_t end = field.find('\0');
    return end == std::string_view::npos ? std::string_view() : field.substr(0, end);
}

// The number of bytes a successful read of the entry may copy.
std::size_t valueSize(std::string_view entry)
{
    auto type = static_cast<unsigned char>(entry[libsh::EntryType]);
    auto capacity = static_cast<unsigned char>(entry[libsh::EntryCapacity]);
    switch (type) {
    case LIBSH_TYPE_BYTE: return 1;
    case LIBSH_TYPE_DOUBLE: return 8;
    case LIBSH_TYPE_TEXT:
    case LIBSH_TYPE_BLOCK: return capacity;
    default: return 0;
    }
}

void checkIdent(std::string_view segment, const char* name, std::int32_t ident, bool open, std::uint32_t count)
{
    check(ident >= 0, "an identifier is not negative", name, std::to_string(ident));
    if (!open) {
        check(ident == 0, "no identifiers without a link", name, std::to_string(ident));
        return;
    }
    if (ident == 0)
        return;
    auto index = std::size_t(ident - 1);
    check(index < count, "an identifier lies inside the table", std::to_string(count), std::to_string(ident));
    std::string_view entry = entryBytes(segment, index);
    check(!entry.empty(), "an identifier's entry lies inside the segment", name, std::to_string(ident));
    check(entryName(entry) == name, "an identifier's entry holds its name", name, entryName(entry));
    for (std::size_t i = 0; i < index; ++i)
        check(entryName(entryBytes(segment, i)) != name, "an identifier names the first entry of that name", name,
              std::to_string(i + 1));
}

void checkRead(std::string_view segment, std::int32_t ident, bool open, std::uint32_t count)
{
    // Exactly the 64 bytes the program owns, so that a longer copy is caught.
    auto buffer = std::make_unique<unsigned char[]>(LIBSH_MAX_VALUE);
    std::memset(buffer.get(), Untouched, LIBSH_MAX_VALUE);
    std::int32_t rc = MemShReadVar(ident, buffer.get());
    std::string id = std::to_string(ident);
    check(rc >= LIBSH_OK && rc <= LIBSH_E_OFFLINE, "a read returns a documented code", id, std::to_string(rc));
    if (!open)
        check(rc == LIBSH_E_NOT_OPEN, "a read without a link fails as not open", id, std::to_string(rc));
    else if (ident <= 0 || std::uint32_t(ident) > count)
        check(rc == LIBSH_E_BAD_IDENT, "a read outside the table names a bad identifier", id, std::to_string(rc));
    if (rc != LIBSH_OK) {
        for (std::size_t i = 0; i < LIBSH_MAX_VALUE; ++i)
            check(buffer[i] == Untouched, "a failed read leaves the buffer alone", id, std::to_string(i));
        return;
    }
    std::string_view entry = entryBytes(segment, std::size_t(ident - 1));
    check(!entry.empty(), "a read that succeeds has an entry inside the segment", id);
    std::size_t size = valueSize(entry);
    check(size >= 1 && size <= LIBSH_MAX_VALUE, "a read that succeeds has a value size of 1 to 64", id,
          std::to_string(size));
    std::uint64_t seq = 0;
    std::memcpy(&seq, entry.data() + libsh::EntrySeq, sizeof seq);
    check(seq % 2 == 0, "a read that succeeds saw no write in progress", id);
    check(entry[libsh::EntryOffline] == 0, "an offline variable does not read", id);
    std::string_view value = entry.substr(libsh::EntryValue, size);
    std::string_view got(reinterpret_cast<const char*>(buffer.get()), size);
    bool text = entry[libsh::EntryType] == LIBSH_TYPE_TEXT;
    if (text && value.find('\0') == std::string_view::npos) {
        // An unterminated text comes cut and terminated.
        check(got.substr(0, size - 1) == value.substr(0, size - 1) && got[size - 1] == '\0',
              "an unterminated text reads cut and terminated", value, got);
    } else {
        check(got == value, "a read copies the value the segment holds", value, got);
    }
    for (std::size_t i = size; i < LIBSH_MAX_VALUE; ++i)
        check(buffer[i] == Untouched, "a read copies no more than the value's size", id, std::to_string(i));
}

// The first table index in segment whose entry holds name, or -1.
long firstEntryNamed(std::string_view segment, std::uint32_t count, std::string_view name)
{
    for (std::size_t i = 0; i < count; ++i)
        if (entryName(entryBytes(segment, i)) == name)
            return long(i);
    return -1;
}

// The plant closes its segment and comes back with the same entries one place further on: the
// link must attach to the new table at its next call, and an identifier handed out before must
// read the variable of its name there (or fail with a code when the new table has none).
std::string checkPlantRestart(const std::string& segment, std::uint32_t count, const Idents& idents)
{
    std::string moved = segment;
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(moved.data() + libsh::HeaderSize + ((i + 1) % count) * libsh::EntrySize,
                    segment.data() + libsh::HeaderSize + i * libsh::EntrySize, libsh::EntrySize);

    int fd = ::shm_open(segmentName().c_str(), O_RDWR, 0);
    check(fd >= 0, "opening the segment to close it");
    std::uint32_t closed = libsh::StateClosed;
    check(::pwrite(fd, &closed, sizeof closed, libsh::HeaderState) == ssize_t(sizeof closed), "closing the segment");
    ::close(fd);
    publish(moved);

    for (std::size_t v = 0; v < PlantVariables.size(); ++v) {
        if (idents[v] <= 0)
            continue;
        auto buffer = std::make_unique<unsigned char[]>(LIBSH_MAX_VALUE);
        std::memset(buffer.get(), Untouched, LIBSH_MAX_VALUE);
        std::int32_t rc = MemShReadVar(idents[v], buffer.get());
        check(rc >= LIBSH_OK && rc <= LIBSH_E_OFFLINE, "a read after the restart returns a documented code",
              PlantVariables[v].name, std::to_string(rc));
        long at = firstEntryNamed(moved, count, PlantVariables[v].name);
        if (at < 0) {
            check(rc != LIBSH_OK, "an identifier whose name is gone does not read", PlantVariables[v].name);
            continue;
        }
        if (rc != LIBSH_OK)
            continue;
        std::string_view entry = entryBytes(moved, std::size_t(at));
        std::size_t size = valueSize(entry);
        std::string_view value = entry.substr(libsh::EntryValue, size);
        std::string_view got(reinterpret_cast<const char*>(buffer.get()), size);
        bool cut = entry[libsh::EntryType] == LIBSH_TYPE_TEXT && value.find('\0') == std::string_view::npos;
        check(cut ? got.substr(0, size - 1) == value.substr(0, size - 1) : got == value,
              "after the restart an identifier reads the variable of its name", value, got);
    }
    return moved;
}

// What a read returns after a write of text into the entry: the type's size of the text, a text
// cut before its terminator or at capacity - 1 and padded with zeros.
std::string writtenValue(std::string_view entry, const char (&text)[LIBSH_MAX_VALUE])
{
    std::size_t size = valueSize(entry);
    std::string value(text, size);
    if (entry[libsh::EntryType] == LIBSH_TYPE_TEXT) {
        std::size_t keep = std::min(std::strlen(text), size - 1);
        value.replace(keep, std::string::npos, size - keep, '\0');
    }
    return value;
}

// A mark text written through an identifier reads back through it as the variable's type holds it.
void checkWriteBack(std::string_view segment, std::uint32_t count, const Idents& idents)
{
    static const char markText[LIBSH_MAX_VALUE] = "57\xB0/30s";
    for (std::size_t v = 0; v < PlantVariables.size(); ++v) {
        long at = idents[v] > 0 ? firstEntryNamed(segment, count, PlantVariables[v].name) : -1;
        if (at < 0 || MemShWriteVar(idents[v], markText) != LIBSH_OK)
            continue;
        auto buffer = std::make_unique<unsigned char[]>(LIBSH_MAX_VALUE);
        std::memset(buffer.get(), Untouched, LIBSH_MAX_VALUE);
        if (MemShReadVar(idents[v], buffer.get()) != LIBSH_OK)
            continue;  // offline: the write went through, reads fail
        std::string want = writtenValue(entryBytes(segment, std::size_t(at)), markText);
        std::string_view got(reinterpret_cast<const char*>(buffer.get()), want.size());
        check(got == want, "a written text reads back as the variable holds it", want, got);
    }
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
    bool open = opened == 1;
    std::uint32_t count = u32At(segment, libsh::HeaderCount);
    if (open)
        check(libsh::HeaderSize + std::size_t{count} * libsh::EntrySize <= segment.size(),
              "an opened segment holds its whole table", std::to_string(count), std::to_string(segment.size()));

    Idents idents = {};
    for (std::size_t v = 0; v < PlantVariables.size(); ++v) {
        idents[v] = MemShGetIdentVarName(PlantVariables[v].name);
        checkIdent(segment, PlantVariables[v].name, idents[v], open, count);
    }
    for (std::int32_t ident = 0; ident <= LastIdentRead; ++ident)
        checkRead(segment, ident, open, count);
    std::string served = segment;
    if (open && count > 1)
        served = checkPlantRestart(segment, count, idents);
    if (open)
        checkWriteBack(served, count, idents);

    // The three mark texts go back as the program writes them; any variable may be asked to take one.
    static const char markText[LIBSH_MAX_VALUE] = "57\xB0/30s";
    for (std::int32_t ident = 0; ident <= std::int32_t(PlantVariables.size()) + 1; ++ident) {
        std::int32_t rc = MemShWriteVar(ident, markText);
        check(rc >= LIBSH_OK && rc <= LIBSH_E_OFFLINE, "a write returns a documented code", std::to_string(ident),
              std::to_string(rc));
    }

    std::int32_t closed = MemShClose();
    check(closed == (open ? 1 : 0), "MemShClose tells whether a link was closed", open ? "1" : "0",
          std::to_string(closed));
    check(MemShClose() == 0, "a second MemShClose finds nothing open");
    ::shm_unlink(segmentName().c_str());
    return 0;
}
