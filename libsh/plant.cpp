// The plant side: creating, serving and attaching to a segment.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "libsh/fault_guard.h"
#include "libsh/libsh_plant.h"
#include "libsh/segment.h"
#include "libsh/segment_os.h"

// The handle behind the C calls. creator stays false for an attached handle and turns true only
// once the table is published; LibshPlantDestroy closes and unlinks the segment only when it is
// set.
struct LibshPlant {
    libsh::Segment segment;
    bool creator = false;
};

namespace {

// A POSIX shared-memory name: one leading slash, no other, not empty, short enough for a file name.
bool validSegmentName(const char* name)
{
    // strnlen stops at 256, so strchr runs only once a terminator is known to exist. A lone slash
    // has n 1 and fails, "/a" has n 2 and passes, and 255 is the longest length taken.
    std::size_t n = ::strnlen(name, 256);
    return n >= 2 && n < 256 && name[0] == '/' && std::strchr(name + 1, '/') == nullptr;
}

bool validSpec(const LibshVarSpec& v, std::uint8_t& capacity)
{
    if (!v.name)
        return false;
    std::size_t n = ::strnlen(v.name, LIBSH_MAX_NAME);
    if (n == 0 || n >= LIBSH_MAX_NAME)
        return false;
    switch (v.type) {
    case LIBSH_TYPE_BYTE: capacity = 1; return true;
    case LIBSH_TYPE_DOUBLE: capacity = 8; return true;
    case LIBSH_TYPE_TEXT:
    case LIBSH_TYPE_BLOCK:
        capacity = v.capacity;
        return capacity >= 1 && capacity <= LIBSH_MAX_VALUE;
    default: return false;
    }
}

// Marks the header of whatever lies under name closed, when it has our magic, so that readers
// still mapping it let go at their next call.
void markStaleClosed(const std::string& name)
{
    libsh::os::Object object;
    unsigned char* base = nullptr;
    std::size_t length = 0;
    if (libsh::os::openExisting(name, object, base, length) != LIBSH_OK)
        return;
    // The object may be cut short under this mapping too.
    libsh::installFaultHandler();
    libsh::guarded(base, libsh::HeaderSize, [&] {
        std::atomic_ref<std::uint32_t> magic(
            *reinterpret_cast<std::uint32_t*>(base + libsh::HeaderMagic));
        std::atomic_ref<std::uint32_t> state(
            *reinterpret_cast<std::uint32_t*>(base + libsh::HeaderState));
        if (magic.load(std::memory_order_acquire) == libsh::Magic)
            state.store(libsh::StateClosed, std::memory_order_release);
    });
    libsh::os::close(object, base, length);
}

// Before creating a name, a segment left under it by a plant that has gone (or one that fails its
// checks) is closed and removed. One whose plant still runs is kept.
int clearStale(const std::string& name)
{
    {
        libsh::Segment old;
        if (old.attach(name) == LIBSH_OK)
            return LIBSH_E_EXISTS;
    }
    markStaleClosed(name);
    libsh::os::removeName(name);
    return LIBSH_OK;
}

bool resolve(LibshPlant* plant, std::int32_t ident, std::uint32_t& index)
{
    // Identifiers start at 1: with 3 variables, 1 to 3 give index 0 to 2, while 0, negatives and 4
    // are refused. index is left alone on failure.
    if (!plant || ident <= 0 || std::uint32_t(ident) > plant->segment.count())
        return false;
    index = std::uint32_t(ident - 1);
    return true;
}

}  // namespace

extern "C" {

LIBSH_API const char* LIBSH_CALL LibshSegmentName(void)
{
    const char* env = std::getenv("LIBSH_SEGMENT");
    return env && *env ? env : LIBSH_DEFAULT_SEGMENT;
}

LIBSH_API int32_t LIBSH_CALL LibshPlantCreate(const char* segment, const LibshVarSpec* vars,
                                              int32_t count, LibshPlant** plant)
{
    if (!plant)
        return LIBSH_E_BAD_ARG;
    *plant = nullptr;
    const char* name = segment ? segment : LibshSegmentName();
    if (!validSegmentName(name) || !vars || count <= 0 || std::size_t(count) > libsh::MaxVars)
        return LIBSH_E_BAD_SPEC;
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        std::uint8_t capacity = 0;
        if (!validSpec(vars[i], capacity) || !names.insert(vars[i].name).second)
            return LIBSH_E_BAD_SPEC;
    }
    if (int rc = clearStale(name); rc != LIBSH_OK)
        return rc;

    auto* p = new LibshPlant;
    if (int rc = p->segment.create(name, std::uint32_t(count)); rc != LIBSH_OK) {
        delete p;
        return rc;
    }
    bool filled = true;
    for (int32_t i = 0; i < count && filled; ++i) {
        std::uint8_t capacity = 0;
        validSpec(vars[i], capacity);
        filled = p->segment.initEntry(std::uint32_t(i), vars[i].name, vars[i].type, capacity);
    }
    if (!filled || !p->segment.publish()) {
        // Cut short by another process before it was even published.
        if (p->segment.nameIsOurs())
            libsh::os::removeName(name);
        delete p;
        return LIBSH_E_SHRUNK;
    }
    p->creator = true;
    *plant = p;
    return LIBSH_OK;
}

LIBSH_API int32_t LIBSH_CALL LibshPlantAttach(const char* segment, LibshPlant** plant)
{
    if (!plant)
        return LIBSH_E_BAD_ARG;
    *plant = nullptr;
    const char* name = segment ? segment : LibshSegmentName();
    if (!validSegmentName(name))
        return LIBSH_E_BAD_SPEC;
    auto* p = new LibshPlant;
    if (int rc = p->segment.attach(name); rc != LIBSH_OK) {
        delete p;
        return rc;
    }
    *plant = p;
    return LIBSH_OK;
}

LIBSH_API void LIBSH_CALL LibshPlantDestroy(LibshPlant* plant)
{
    if (!plant)
        return;
    if (plant->creator && plant->segment.mapped()) {
        plant->segment.markClosed();
        if (plant->segment.nameIsOurs())
            libsh::os::removeName(plant->segment.name());
    }
    delete plant;
}

LIBSH_API int32_t LIBSH_CALL LibshPlantIsCurrent(LibshPlant* plant)
{
    return plant && plant->segment.mapped() && plant->segment.current() ? 1 : 0;
}

LIBSH_API int32_t LIBSH_CALL LibshPlantCount(LibshPlant* plant)
{
    return plant ? int32_t(plant->segment.count()) : 0;
}

LIBSH_API int32_t LIBSH_CALL LibshPlantIdent(LibshPlant* plant, const char* name)
{
    if (!plant || !name)
        return 0;
    long i = plant->segment.find(name);
    return i < 0 ? 0 : int32_t(i + 1);
}

LIBSH_API int32_t LIBSH_CALL LibshPlantVarInfo(LibshPlant* plant, int32_t ident, LibshVarInfo* info)
{
    std::uint32_t i = 0;
    if (!info)
        return LIBSH_E_BAD_ARG;
    if (!resolve(plant, ident, i))
        return LIBSH_E_BAD_IDENT;
    libsh::EntryShape shape;
    if (int rc = plant->segment.shape(i, shape); rc != LIBSH_OK)
        return rc;
    if (!plant->segment.entryName(i, info->name))
        return plant->segment.faulted() ? LIBSH_E_SHRUNK : LIBSH_E_CORRUPT;
    info->type = shape.type;
    info->capacity = std::uint8_t(shape.size);
    info->offline = plant->segment.offline(i) ? 1 : 0;
    info->changes = plant->segment.changes(i);
    return plant->segment.faulted() ? LIBSH_E_SHRUNK : LIBSH_OK;
}

LIBSH_API int32_t LIBSH_CALL LibshPlantWrite(LibshPlant* plant, int32_t ident, const void* value,
                                             size_t size)
{
    std::uint32_t i = 0;
    if (!value && size > 0)
        return LIBSH_E_BAD_ARG;
    if (!resolve(plant, ident, i))
        return LIBSH_E_BAD_IDENT;
    static const unsigned char nothing = 0;
    return plant->segment.write(i, value ? value : &nothing, size);
}

LIBSH_API int32_t LIBSH_CALL LibshPlantWriteByName(LibshPlant* plant, const char* name,
                                                   const void* value, size_t size)
{
    int32_t ident = LibshPlantIdent(plant, name);
    if (ident == 0 && plant && plant->segment.faulted())
        return LIBSH_E_SHRUNK;
    return LibshPlantWrite(plant, ident, value, size);
}

LIBSH_API int32_t LIBSH_CALL LibshPlantRead(LibshPlant* plant, int32_t ident, void* buffer,
                                            uint64_t* changes)
{
    std::uint32_t i = 0;
    if (!buffer)
        return LIBSH_E_BAD_ARG;
    if (!resolve(plant, ident, i))
        return LIBSH_E_BAD_IDENT;
    return plant->segment.read(i, buffer, changes);
}

LIBSH_API int32_t LIBSH_CALL LibshPlantReadByName(LibshPlant* plant, const char* name, void* buffer,
                                                  uint64_t* changes)
{
    int32_t ident = LibshPlantIdent(plant, name);
    if (ident == 0 && plant && plant->segment.faulted())
        return LIBSH_E_SHRUNK;
    return LibshPlantRead(plant, ident, buffer, changes);
}

LIBSH_API int32_t LIBSH_CALL LibshPlantSetOffline(LibshPlant* plant, int32_t ident, int32_t offline)
{
    std::uint32_t i = 0;
    if (!resolve(plant, ident, i))
        return LIBSH_E_BAD_IDENT;
    return plant->segment.setOffline(i, offline != 0);
}

LIBSH_API int32_t LIBSH_CALL LibshPlantHeartbeat(LibshPlant* plant)
{
    if (!plant || !plant->segment.mapped())
        return LIBSH_E_BAD_ARG;
    // The plant's periodic call also notices a cut that left the mapped pages in place (the
    // object shortened within its last page), which no access would fault on.
    if (!plant->segment.beat() || plant->segment.cutShort())
        return LIBSH_E_SHRUNK;
    return LIBSH_OK;
}

LIBSH_API uint64_t LIBSH_CALL LibshPlantHeartbeatCount(LibshPlant* plant)
{
    return plant && plant->segment.mapped() ? plant->segment.heartbeat() : 0;
}

}  // extern "C"
