// The five reader calls. The link is one per process; a mutex keeps it whole should a program call
// it from more than one thread.

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "libsh/libsh.h"
#include "libsh/libsh_plant.h"
#include "libsh/segment.h"
#include "libsh/segment_os.h"

namespace {

// How often a call looks past the header's live flag to check that the name still refers to the
// mapped object and the plant process is there (a few system calls each time).
constexpr long CheckIntervalNs = 250'000'000;
constexpr std::int32_t NotHandedOut = -2;
constexpr std::int32_t Gone = -1;

struct Link {
    std::mutex mutex;
    bool open = false;
    libsh::Segment segment;
    long long lastCheckNs = 0;
    // Identifiers handed out by MemShGetIdentVarName, by identifier: the name they stand for and
    // the table index of that name in the segment now attached (Gone when it holds no such name).
    std::vector<std::string> names;
    std::vector<std::int32_t> index;
};

Link& link()
{
    static Link l;
    return l;
}

long long nowNs() { return libsh::os::coarseMonotonicNs(); }

// After an attach, an identifier handed out earlier must keep naming the same variable, wherever
// the new table holds it.
void remap(Link& l)
{
    for (std::size_t id = 1; id < l.names.size(); ++id) {
        if (l.names[id].empty())
            continue;
        long i = l.segment.find(l.names[id].c_str());
        l.index[id] = i < 0 ? Gone : std::int32_t(i);
    }
}

int attach(Link& l)
{
    int rc = l.segment.attach(LibshSegmentName());
    if (rc == LIBSH_OK) {
        l.lastCheckNs = nowNs();
        remap(l);
    }
    return rc;
}

// The link, attached to the plant's current segment, or the reason why not. Without checkLive
// the caller checks the header's live flag itself, in its own guarded pass over the mapping.
int ensureAttached(Link& l, bool checkLive = true)
{
    if (!l.open)
        return LIBSH_E_NOT_OPEN;
    if (l.segment.mapped()) {
        bool live = !checkLive || l.segment.live();
        // An object cut short under the mapping fails this call; the next one attaches to
        // whatever the name holds by then.
        if (l.segment.faulted()) {
            l.segment.detach();
            return LIBSH_E_SHRUNK;
        }
        if (!live) {
            l.segment.detach();
        } else {
            long long now = nowNs();
            if (now - l.lastCheckNs >= CheckIntervalNs) {
                l.lastCheckNs = now;
                if (!l.segment.current()) {
                    bool cut = l.segment.faulted() || l.segment.cutShort();
                    l.segment.detach();
                    if (cut)
                        return LIBSH_E_SHRUNK;
                }
            }
        }
    }
    if (!l.segment.mapped())
        return attach(l);
    return LIBSH_OK;
}

// The table index an identifier stands for in the attached segment.
int resolve(Link& l, std::int32_t ident, std::uint32_t& out)
{
    if (ident <= 0)
        return LIBSH_E_BAD_IDENT;
    std::int64_t i = ident - 1;
    if (std::size_t(ident) < l.index.size() && l.index[std::size_t(ident)] != NotHandedOut)
        i = l.index[std::size_t(ident)];
    if (i < 0 || i >= std::int64_t(l.segment.count()))
        return LIBSH_E_BAD_IDENT;
    out = std::uint32_t(i);
    return LIBSH_OK;
}

// The common start of a read and a write: a buffer, an attached segment and the variable ident
// stands for, then op(segment, index) under the lock; the first failing step's code otherwise.
// op checks the live flag with its copy (Segment::RequireLive); a segment its plant has closed is
// let go and the call goes once more through the attach, so that a plant that has already served
// anew is read at once.
template <typename Op> int accessVariable(std::int32_t ident, const void* buffer, Op op)
{
    if (!buffer)
        return LIBSH_E_BAD_ARG;
    Link& l = link();
    std::lock_guard lock(l.mutex);
    for (int pass = 0; pass < 2; ++pass) {
        if (int rc = ensureAttached(l, false); rc != LIBSH_OK)
            return rc;
        std::uint32_t i = 0;
        int rc = resolve(l, ident, i);
        if (rc != LIBSH_OK) {
            // The identifier may name a variable that only the plant's successor holds.
            if (l.segment.live() || pass > 0)
                return rc;
            if (l.segment.faulted()) {
                l.segment.detach();
                return LIBSH_E_SHRUNK;
            }
            l.segment.detach();
            continue;
        }
        rc = op(l.segment, i);
        if (l.segment.faulted()) {
            l.segment.detach();
            return LIBSH_E_SHRUNK;
        }
        if (rc != libsh::Segment::NotLive)
            return rc;
        l.segment.detach();
    }
    return LIBSH_E_NO_PLANT;
}

}  // namespace

extern "C" {

LIBSH_API int32_t LIBSH_CALL MemShOpen(const char* exe_path)
{
    (void)exe_path;
    Link& l = link();
    std::lock_guard lock(l.mutex);
    l.segment.detach();
    l.names.clear();
    l.index.clear();
    l.open = false;
    int rc = attach(l);
    if (rc != LIBSH_OK)
        return -rc;
    l.open = true;
    return 1;
}

LIBSH_API int32_t LIBSH_CALL MemShGetIdentVarName(const char* name)
{
    if (!name)
        return 0;
    Link& l = link();
    std::lock_guard lock(l.mutex);
    if (ensureAttached(l) != LIBSH_OK)
        return 0;
    long i = l.segment.find(name);
    if (l.segment.faulted())
        l.segment.detach();
    if (i < 0)
        return 0;
    auto id = std::size_t(i) + 1;
    // Identifiers are the table index plus one; remember which name each one stands for, so that
    // it survives a plant that comes back with a different table.
    if (l.names.size() <= id) {
        l.names.resize(id + 1);
        l.index.resize(id + 1, NotHandedOut);
    }
    // Should the number already stand for another name of an earlier table, the newest asker wins.
    l.names[id] = name;
    l.index[id] = std::int32_t(i);
    return std::int32_t(id);
}

LIBSH_API int32_t LIBSH_CALL MemShReadVar(int32_t ident, void* buffer)
{
    return accessVariable(ident, buffer, [buffer](const libsh::Segment& segment, std::uint32_t i) {
        return segment.read(i, buffer, nullptr,
                            libsh::Segment::RequireLive | libsh::Segment::HonourOffline);
    });
}

LIBSH_API int32_t LIBSH_CALL MemShWriteVar(int32_t ident, const void* buffer)
{
    return accessVariable(ident, buffer, [buffer](libsh::Segment& segment, std::uint32_t i) {
        return segment.write(i, buffer, LIBSH_MAX_VALUE, libsh::Segment::RequireLive);
    });
}

LIBSH_API int32_t LIBSH_CALL MemShClose(void)
{
    Link& l = link();
    std::lock_guard lock(l.mutex);
    bool wasOpen = l.open;
    l.segment.detach();
    l.names.clear();
    l.index.clear();
    l.open = false;
    return wasOpen ? 1 : 0;
}

}  // extern "C"
