#include "libsh/segment.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "libsh/fault_guard.h"
#include "libsh/libsh_plant.h"
#include "libsh/segment_os.h"

namespace libsh {

static_assert(MaxVars == LIBSH_MAX_VARS);
static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic_ref<std::uint8_t>::is_always_lock_free);

#ifdef LIBSH_TEST_SEAMS
extern "C" {
void (*libsh_test_midway)(int writing) = nullptr;
}
#define LIBSH_MIDWAY(writing)                                                                      \
    do {                                                                                           \
        if (libsh_test_midway)                                                                     \
            libsh_test_midway(writing);                                                            \
    } while (0)
#else
#define LIBSH_MIDWAY(writing)                                                                      \
    do {                                                                                           \
    } while (0)
#endif

namespace {

constexpr std::size_t WordCount = LIBSH_MAX_VALUE / 8;
// A writer holds the counter odd for the time of a 64-byte copy. A reader (or a second writer)
// that finds it odd or changing spins a little, then yields, then sleeps in short steps; after
// GiveUpNs it gives up with LIBSH_E_BUSY (a writer died mid-write, or the segment is hostile)
// rather than hang its caller. The bound is in time, not tries, so that a writer merely
// preempted on a loaded machine does not make reads fail.
constexpr int SpinsBeforeYield = 64;
constexpr long long YieldUntilNs = 2'000'000;
constexpr long long GiveUpNs = 20'000'000;
constexpr long SleepStepNs = 100'000;
// A reader that finds a write in progress waits this many pauses before it looks again: about the
// time the writer needs to get the counter's cache line back and end its write.
constexpr int PausesOnOddCounter = 4;

// Tells the core that this is a spin-wait (fewer pipeline flushes, more room for the writer's
// hyperthread).
inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waits a little before the next try; false once the caller should give up.
class Backoff {
public:
    bool next()
    {
        if (++tries_ <= SpinsBeforeYield) {
            cpuRelax();
            return true;
        }
        long long now = os::monotonicNs();
        if (start_ == 0)
            start_ = now;
        long long waited = now - start_;
        if (waited >= GiveUpNs)
            return false;
        if (waited < YieldUntilNs) {
            std::this_thread::yield();
        } else {
            os::sleepNs(SleepStepNs);
        }
        return true;
    }

private:
    int tries_ = 0;
    long long start_ = 0;
};

// The fields of the mapping are shared with other processes: every access is atomic.
template <class T> std::atomic_ref<T> field(unsigned char* base, std::size_t offset)
{
    return std::atomic_ref<T>(*reinterpret_cast<T*>(base + offset));
}

std::uint64_t freshGeneration()
{
    std::uint64_t g = std::uint64_t(os::realtimeNs());
    g ^= std::uint64_t(os::processId()) << 40;
    return g == 0 ? 1 : g;
}

}  // namespace

Segment::~Segment() { detach(); }

template <class Body> bool Segment::touch(Body&& body) const
{
    if (faulted_ || !base_)
        return false;
    if (!guarded(base_, length_, body))
        faulted_ = true;
    return !faulted_;
}

void Segment::detach()
{
    os::close(object_, base_, length_);
    base_ = nullptr;
    length_ = 0;
    count_ = 0;
    faulted_ = false;
}

int Segment::attach(const std::string& name)
{
    detach();
    name_ = name;
    unsigned char* base = nullptr;
    std::size_t length = 0;
    if (int rc = os::openExisting(name, object_, base, length); rc != LIBSH_OK)
        return rc;
    installFaultHandler();
    base_ = base;
    length_ = length;

    // The header, copied once; everything after this works from the copies. An object cut short
    // since it was sized up is one no plant serves any more.
    std::uint32_t magic = 0, version = 0, headerSize = 0, entrySize = 0, count = 0, state = 0;
    std::uint64_t generation = 0;
    std::int32_t pid = 0;
    bool copied = touch([&] {
        magic = field<std::uint32_t>(base_, HeaderMagic).load(std::memory_order_acquire);
        version = field<std::uint32_t>(base_, HeaderVersion).load(std::memory_order_relaxed);
        headerSize = field<std::uint32_t>(base_, HeaderSizeField).load(std::memory_order_relaxed);
        entrySize = field<std::uint32_t>(base_, HeaderEntrySize).load(std::memory_order_relaxed);
        count = field<std::uint32_t>(base_, HeaderCount).load(std::memory_order_relaxed);
        state = field<std::uint32_t>(base_, HeaderState).load(std::memory_order_relaxed);
        generation = field<std::uint64_t>(base_, HeaderGeneration).load(std::memory_order_relaxed);
        pid = field<std::int32_t>(base_, HeaderPid).load(std::memory_order_relaxed);
    });

    // The version chooses the entry's field offsets here, once: every later access goes through
    // them, and each layout keeps its fields inside the entry (layout.h), so the bound checks
    // below hold for every version alike.
    const EntryLayout* layout = entryLayout(version);
    int rc = LIBSH_OK;
    if (!copied || magic == 0)
        rc = LIBSH_E_NO_PLANT;  // still being filled in
    else if (magic != Magic || !layout || headerSize != HeaderSize || entrySize != EntrySize)
        rc = LIBSH_E_CORRUPT;
    else if (count > MaxVars || count > (length_ - HeaderSize) / EntrySize)
        rc = LIBSH_E_CORRUPT;
    else if (state != StateLive || !os::processAlive(pid))
        rc = LIBSH_E_NO_PLANT;
    if (rc != LIBSH_OK) {
        detach();
        return rc;
    }
    layout_ = *layout;
    count_ = count;
    generation_ = generation;
    pid_ = pid;
    return LIBSH_OK;
}

int Segment::create(const std::string& name, std::uint32_t count)
{
    detach();
    name_ = name;
    std::size_t length = HeaderSize + std::size_t{count} * EntrySize;
    unsigned char* base = nullptr;
    std::size_t mapped = 0;
    bool reused = false;
    if (int rc = os::createNew(name, length, object_, base, mapped, &reused); rc != LIBSH_OK)
        return rc;
    installFaultHandler();
    base_ = base;
    length_ = mapped;
    if (reused) {
        // A predecessor's segment: unpublished first, so that no reader takes the table while it
        // is laid out anew, then zeroed as a new one is.
        bool cleared = touch([&] {
            field<std::uint32_t>(base_, HeaderMagic).store(0, std::memory_order_release);
            for (std::size_t at = 8; at + 8 <= length_; at += 8)
                field<std::uint64_t>(base_, at).store(0, std::memory_order_relaxed);
            field<std::uint32_t>(base_, 4).store(0, std::memory_order_relaxed);
        });
        if (!cleared) {
            detach();
            return LIBSH_E_SHRUNK;
        }
    }
    layout_ = *entryLayout(LayoutVersion);
    count_ = count;
    generation_ = freshGeneration();
    pid_ = os::processId();
    return LIBSH_OK;
}

bool Segment::initEntry(std::uint32_t index, const char* name, std::uint8_t type,
                        std::uint8_t capacity)
{
    unsigned char* e = entry(index);
    std::size_t n = ::strnlen(name, LIBSH_MAX_NAME - 1);
    return touch([&] {
        for (std::size_t i = 0; i < LIBSH_MAX_NAME; ++i)
            field<std::uint8_t>(e, layout_.name + i)
                .store(i < n ? std::uint8_t(name[i]) : 0, std::memory_order_relaxed);
        field<std::uint8_t>(e, layout_.type).store(type, std::memory_order_relaxed);
        field<std::uint8_t>(e, layout_.capacity).store(capacity, std::memory_order_relaxed);
    });
}

bool Segment::publish()
{
    return touch([&] {
        field<std::uint32_t>(base_, HeaderVersion).store(LayoutVersion, std::memory_order_relaxed);
        field<std::uint32_t>(base_, HeaderSizeField).store(HeaderSize, std::memory_order_relaxed);
        field<std::uint32_t>(base_, HeaderEntrySize).store(EntrySize, std::memory_order_relaxed);
        field<std::uint32_t>(base_, HeaderCount).store(count_, std::memory_order_relaxed);
        field<std::uint32_t>(base_, HeaderState).store(StateLive, std::memory_order_relaxed);
        field<std::uint64_t>(base_, HeaderGeneration).store(generation_, std::memory_order_relaxed);
        field<std::int32_t>(base_, HeaderPid).store(std::int32_t(pid_), std::memory_order_relaxed);
        field<std::uint32_t>(base_, HeaderMagic).store(Magic, std::memory_order_release);
    });
}

bool Segment::live() const
{
    bool live = false;
    touch([&] { live = liveness(RequireLive) == LIBSH_OK; });
    return live;
}

bool Segment::nameIsOurs() const
{
    // A successor that took the object over, where the system hands it back, has put its own
    // generation into the header (0 while it lays out its table, and before our own publish). A
    // mapping cut short tells nothing of the name.
    std::uint64_t generation = generation_;
    touch([&] {
        generation = field<std::uint64_t>(base_, HeaderGeneration).load(std::memory_order_relaxed);
    });
    return (generation == generation_ || generation == 0) && os::nameRefersTo(name_, object_);
}

bool Segment::cutShort() const { return base_ && os::shorterThan(object_, length_); }

bool Segment::current() const
{
    return live() && os::processAlive(pid_) && nameIsOurs() && !cutShort();
}

void Segment::markClosed()
{
    touch([&] {
        field<std::uint32_t>(base_, HeaderState).store(StateClosed, std::memory_order_release);
    });
}

int Segment::shape(std::uint32_t index, EntryShape& out) const
{
    int rc = LIBSH_E_SHRUNK;
    touch([&] { rc = shapeOf(entry(index), out); });
    return rc;
}

int Segment::shapeOf(unsigned char* e, EntryShape& out) const
{
    std::uint8_t type = field<std::uint8_t>(e, layout_.type).load(std::memory_order_relaxed);
    std::uint8_t capacity =
        field<std::uint8_t>(e, layout_.capacity).load(std::memory_order_relaxed);
    std::size_t size = 0;
    switch (type) {
    case LIBSH_TYPE_BYTE: size = capacity == 1 ? 1 : 0; break;
    case LIBSH_TYPE_DOUBLE: size = capacity == 8 ? 8 : 0; break;
    case LIBSH_TYPE_TEXT:
    case LIBSH_TYPE_BLOCK: size = capacity <= LIBSH_MAX_VALUE ? capacity : 0; break;
    default: break;
    }
    if (size == 0)
        return LIBSH_E_CORRUPT;
    out.type = type;
    out.size = size;
    return LIBSH_OK;
}

// Copies the name field; false when it holds no terminator (out then ends cut).
static bool copyName(unsigned char* nameField, char (&out)[LIBSH_MAX_NAME])
{
    for (std::size_t i = 0; i < LIBSH_MAX_NAME; ++i) {
        out[i] = char(field<std::uint8_t>(nameField, i).load(std::memory_order_relaxed));
        if (out[i] == '\0')
            return true;
    }
    out[LIBSH_MAX_NAME - 1] = '\0';
    return false;
}

bool Segment::entryName(std::uint32_t index, char (&out)[LIBSH_MAX_NAME]) const
{
    bool terminated = false;
    if (!touch([&] { terminated = copyName(entry(index) + layout_.name, out); }))
        out[0] = '\0';
    return terminated;
}

long Segment::find(const char* name) const
{
    std::size_t n = ::strnlen(name, LIBSH_MAX_NAME);
    if (n == 0 || n >= LIBSH_MAX_NAME)
        return -1;
    long found = -1;
    touch([&] {
        char candidate[LIBSH_MAX_NAME];
        for (std::uint32_t i = 0; i < count_; ++i) {
            if (copyName(entry(i) + layout_.name, candidate) && std::strcmp(candidate, name) == 0) {
                found = long(i);
                return;
            }
        }
    });
    return found;
}

bool Segment::offline(std::uint32_t index) const
{
    bool offline = false;
    touch([&] {
        offline =
            field<std::uint8_t>(entry(index), layout_.offline).load(std::memory_order_acquire) != 0;
    });
    return offline;
}

int Segment::setOffline(std::uint32_t index, bool offline)
{
    bool done = touch([&] {
        field<std::uint8_t>(entry(index), layout_.offline)
            .store(offline ? 1 : 0, std::memory_order_release);
    });
    return done ? LIBSH_OK : LIBSH_E_SHRUNK;
}

std::uint64_t Segment::changes(std::uint32_t index) const
{
    std::uint64_t seq = 0;
    touch([&] {
        seq = field<std::uint64_t>(entry(index), layout_.seq).load(std::memory_order_acquire);
    });
    return seq / 2;
}

int Segment::liveness(unsigned checks) const
{
    if (!(checks & RequireLive))
        return LIBSH_OK;
    if (field<std::uint32_t>(base_, HeaderState).load(std::memory_order_acquire) != StateLive)
        return NotLive;
    // Where the system hands a successor the same object (Windows), the table under the live flag
    // may be another plant's: its generation tells. Elsewhere it never changes.
    if (field<std::uint64_t>(base_, HeaderGeneration).load(std::memory_order_relaxed) !=
        generation_)
        return NotLive;
    return LIBSH_OK;
}

int Segment::read(std::uint32_t index, void* out, std::uint64_t* changes, unsigned checks) const
{
    // Everything is copied into locals under the guard; the caller's buffer is written only after
    // the copy has passed the seqlock's second check, so a fault leaves it untouched.
    std::uint64_t copy[WordCount];
    std::uint64_t seen = 0;
    EntryShape s;
    int rc = LIBSH_E_SHRUNK;
    touch([&] {
        if (rc = liveness(checks); rc != LIBSH_OK)
            return;
        unsigned char* e = entry(index);
        if ((checks & HonourOffline) &&
            field<std::uint8_t>(e, layout_.offline).load(std::memory_order_acquire) != 0) {
            rc = LIBSH_E_OFFLINE;
            return;
        }
        if (rc = shapeOf(e, s); rc != LIBSH_OK)
            return;
        auto seq = field<std::uint64_t>(e, layout_.seq);
        std::size_t words = (s.size + 7) / 8;
        // In the older layout the value lies on the cache line after the counter's. Against a
        // writer that keeps taking both lines away, asking for the value's line now lets its miss
        // overlap the counter's instead of following it (in the newer one it is the counter's).
        __builtin_prefetch(e + layout_.value);
        std::uint64_t before = seq.load(std::memory_order_acquire);
        for (Backoff backoff;;) {
            if ((before & 1) == 0) {
                for (std::size_t w = 0; w < words; ++w) {
                    if (w == words / 2)
                        LIBSH_MIDWAY(0);
                    copy[w] = field<std::uint64_t>(e, layout_.value + 8 * w)
                                  .load(std::memory_order_relaxed);
                }
                std::atomic_thread_fence(std::memory_order_acquire);
                // Acquire, since a changed counter is where the next try starts: its copy must
                // not be read ahead of it.
                std::uint64_t after = seq.load(std::memory_order_acquire);
                if (after == before) {
                    seen = before;
                    rc = LIBSH_OK;
                    return;
                }
                before = after;
            }
            if (!backoff.next()) {
                rc = LIBSH_E_BUSY;
                return;
            }
            // A changed counter that is even again starts the next try as it is. An odd one is a
            // write in progress: looking again at once would take the counter's line from the
            // writer just as it needs it to end the write, so a few pauses first let it finish.
            if ((before & 1) == 0)
                continue;
            for (int k = 1; k < PausesOnOddCounter; ++k)
                cpuRelax();
            before = seq.load(std::memory_order_acquire);
        }
    });
    if (rc != LIBSH_OK)
        return rc;
    std::memcpy(out, copy, s.size);
    // A text read is always terminated within its capacity, whatever the segment holds.
    if (s.type == LIBSH_TYPE_TEXT && std::memchr(out, 0, s.size) == nullptr)
        static_cast<unsigned char*>(out)[s.size - 1] = 0;
    if (changes)
        *changes = seen / 2;
    return LIBSH_OK;
}

int Segment::write(std::uint32_t index, const void* value, std::size_t size, unsigned checks)
{
    int rc = LIBSH_E_SHRUNK;
    touch([&] {
        if (rc = liveness(checks); rc != LIBSH_OK)
            return;
        unsigned char* e = entry(index);
        EntryShape s;
        if (rc = shapeOf(e, s); rc != LIBSH_OK)
            return;
        std::uint64_t copy[WordCount] = {};
        std::size_t n = size < s.size ? size : s.size;
        if (s.type == LIBSH_TYPE_TEXT) {
            const void* end = std::memchr(value, 0, n);
            if (end)
                n = std::size_t(static_cast<const char*>(end) - static_cast<const char*>(value));
            if (n > s.size - 1)
                n = s.size - 1;
        }
        std::memcpy(copy, value, n);
        std::size_t words = (s.size + 7) / 8;

        auto seq = field<std::uint64_t>(e, layout_.seq);
        // Writers of one variable (the plant and its readers) exclude each other by taking the
        // counter from even to odd.
        for (Backoff backoff; backoff.next();) {
            std::uint64_t before = seq.load(std::memory_order_relaxed);
            if ((before & 1) == 0 &&
                seq.compare_exchange_weak(before, before + 1, std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
                std::atomic_thread_fence(std::memory_order_release);
                for (std::size_t w = 0; w < words; ++w) {
                    if (w == words / 2)
                        LIBSH_MIDWAY(1);
                    field<std::uint64_t>(e, layout_.value + 8 * w)
                        .store(copy[w], std::memory_order_relaxed);
                }
                seq.store(before + 2, std::memory_order_release);
                rc = LIBSH_OK;
                return;
            }
        }
        rc = LIBSH_E_BUSY;
    });
    return rc;
}

std::uint64_t Segment::heartbeat() const
{
    std::uint64_t beats = 0;
    touch([&] {
        beats = field<std::uint64_t>(base_, HeaderHeartbeat).load(std::memory_order_relaxed);
    });
    return beats;
}

bool Segment::beat()
{
    return touch([&] {
        field<std::uint64_t>(base_, HeaderHeartbeat).fetch_add(1, std::memory_order_relaxed);
    });
}

}  // namespace libsh
