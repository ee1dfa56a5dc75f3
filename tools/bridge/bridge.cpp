#include "tools/bridge/bridge.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "libsh/libsh_plant.h"
#include "tools/bridge/backoff.h"
#include "tools/bridge/plc.h"
#include "tools/cp1252.h"
#include "tools/tool.h"

namespace konsivo::bridge {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr Clock::duration HeartbeatInterval = 100ms;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "konsivo-bridge: %s\n", line);
    std::fflush(stderr);
}

bool isMark(Var v)
{
    return v == Var::W_Consistency_T1 || v == Var::W_Consistency_T2 || v == Var::W_Consistency_T3;
}

// A plant text in quotes, in UTF-8. (Named so that std::quoted, which a std::string argument
// brings in, cannot take its calls.)
std::string quote(const std::string& cp1252) { return "\"" + plant::cp1252ToUtf8(cp1252) + "\""; }

std::string where(const Place& p)
{
    std::string s = tableName(p.table);
    s += p.count > 1
        ? " " + std::to_string(p.address) + ".." + std::to_string(p.address + p.count - 1)
        : " " + std::to_string(p.address);
    return s;
}

// One variable as the bridge keeps it.
struct VarState {
    int32_t ident = 0;
    bool offline = true;  // as marked in the segment
    std::string fault;  // the fault last told of, empty while none
    bool valueKnown = false;  // `value` is what the segment holds
    std::array<unsigned char, LIBSH_MAX_VALUE> value{};
    std::size_t size = 0;
    // Marks: the change count last seen, the text the PLC still has to get.
    std::uint64_t seen = 0;
    std::optional<std::string> pending;
};

class Bridge {
public:
    Bridge(const Mapping& mapping, LibshPlant* plant)
        : mapping_(mapping),
          plant_(plant),
          link_(mapping.plc),
          backoff_(std::chrono::milliseconds(mapping.plc.reconnectMinMs),
                   std::chrono::milliseconds(mapping.plc.reconnectMaxMs))
    {
        groupReads();
        for (const PlantVariable& v : PlantVariables) {
            VarState& s = state(v.var);
            s.ident = LibshPlantIdent(plant, v.name);
            LibshPlantSetOffline(plant, s.ident, 1);
            LibshVarInfo info{};
            LibshPlantVarInfo(plant, s.ident, &info);
            s.seen = info.changes;
        }
    }

    // One poll: the connection, the marks, the reads. The time of the next connect attempt, when
    // the PLC is away.
    void poll(Clock::time_point now)
    {
        collectMarks();
        if (!link_.connected() && now >= nextConnect_)
            connect(now);
        if (!link_.connected())
            return;
        for (const Place& p : mapping_.places) {
            if (isMark(p.var) && !writeMark(p))
                return;
        }
        for (Group& g : groups_) {
            if (!readGroup(g))
                return;
        }
    }

    bool connected() const { return link_.connected(); }
    Clock::time_point nextConnect() const { return nextConnect_; }

private:
    // Variables whose registers follow one another in one table, read with one request.
    struct Group {
        Place span;  // the table, the first address and the count of them all
        std::vector<const Place*> members;
        bool split = false;  // the PLC refused the whole: each member is read on its own
    };

    VarState& state(Var v) { return vars_[static_cast<std::size_t>(v)]; }

    // Each poll costs a request (and a wake-up of the PLC's communication task) per group, not
    // per variable: in the example the four batch texts and the degree with the consistency
    // are two reads.
    void groupReads()
    {
        std::vector<const Place*> reads;
        for (const Place& p : mapping_.places) {
            if (!isMark(p.var))
                reads.push_back(&p);
        }
        std::sort(reads.begin(), reads.end(), [](const Place* a, const Place* b) {
            return a->table != b->table ? a->table < b->table : a->address < b->address;
        });
        for (const Place* p : reads) {
            if (!groups_.empty() && p->form != Form::Bit) {
                Place& span = groups_.back().span;
                if (span.table == p->table && span.form != Form::Bit &&
                    p->address == span.address + span.count &&
                    span.count + p->count <= MaxReadRegisters) {
                    span.count += p->count;
                    groups_.back().members.push_back(p);
                    continue;
                }
            }
            Group g;
            g.span = *p;
            g.members.push_back(p);
            groups_.push_back(g);
        }
    }

    std::string plcName() const
    {
        const Plc& c = mapping_.plc;
        const bool v6 = c.host.find(':') != std::string::npos;
        return (v6 ? "[" + c.host + "]" : c.host) + ":" + std::to_string(c.port) + " unit " +
            std::to_string(c.unit);
    }

    void setOffline(VarState& s, bool offline)
    {
        if (s.offline != offline) {
            LibshPlantSetOffline(plant_, s.ident, offline ? 1 : 0);
            s.offline = offline;
        }
    }

    void connect(Clock::time_point now)
    {
        std::string why;
        if (link_.connect(why)) {
            say("connected to %s", plcName().c_str());
            connectFault_.clear();
            backoff_.reset();
            return;
        }
        if (why != connectFault_) {
            say("cannot reach %s: %s; every variable offline, trying again (at longest every "
                "%d ms)",
                plcName().c_str(), why.c_str(), mapping_.plc.reconnectMaxMs);
            connectFault_ = why;
        }
        nextConnect_ = now + backoff_.next();
    }

    // The connection went: every variable offline, a reconnect after the shortest wait.
    void lost(const std::string& why)
    {
        say("lost the connection to %s: %s; every variable offline, reconnecting",
            plcName().c_str(), why.c_str());
        for (VarState& s : vars_)
            setOffline(s, true);
        connectFault_ = why;
        backoff_.reset();
        nextConnect_ = Clock::now() + backoff_.next();
    }

    // A variable's fault, told when it differs from the one told before.
    void fault(const Place& p, VarState& s, const std::string& what)
    {
        setOffline(s, true);
        if (s.fault != what) {
            say("%s (%s): %s; offline", varName(p.var), where(p).c_str(), what.c_str());
            s.fault = what;
        }
    }

    void healthy(const Place& p, VarState& s)
    {
        if (!s.fault.empty()) {
            say("%s (%s): read again, online", varName(p.var), where(p).c_str());
            s.fault.clear();
        }
        setOffline(s, false);
    }

    // The segment's value of a read variable, then online.
    void store(const Place& p, VarState& s, const void* value, std::size_t size)
    {
        if (!s.valueKnown || s.size != size || std::memcmp(s.value.data(), value, size) != 0) {
            LibshPlantWrite(plant_, s.ident, value, size);
            std::memcpy(s.value.data(), value, size);
            s.size = size;
            s.valueKnown = true;
        }
        healthy(p, s);
    }

    // The display's writes to the three mark texts since the last look; only the latest counts.
    void collectMarks()
    {
        for (const Place& p : mapping_.places) {
            if (!isMark(p.var))
                continue;
            VarState& s = state(p.var);
            unsigned char value[LIBSH_MAX_VALUE] = {};
            std::uint64_t changes = 0;
            if (LibshPlantRead(plant_, s.ident, value, &changes) != LIBSH_OK || changes == s.seen)
                continue;
            s.seen = changes;
            const std::string text(reinterpret_cast<const char*>(value),
                                   ::strnlen(reinterpret_cast<const char*>(value), sizeof value));
            if (!link_.connected() && s.pending != text)
                say("%s %s waits for the PLC", varName(p.var), quote(text).c_str());
            s.pending = text;
        }
    }

    // False when the connection was lost.
    bool writeMark(const Place& p)
    {
        VarState& s = state(p.var);
        if (!s.pending) {
            if (s.fault.empty())
                setOffline(s, false);
            return true;
        }
        std::uint16_t registers[MaxTextRegisters] = {};
        encodeText(p, *s.pending, registers);
        std::string why;
        switch (link_.writeRegisters(p, registers, why)) {
        case Outcome::Done:
            say("%s %s written to %s", varName(p.var), quote(*s.pending).c_str(), where(p).c_str());
            s.pending.reset();
            if (!s.fault.empty()) {
                s.fault.clear();
                say("%s (%s): written again, online", varName(p.var), where(p).c_str());
            }
            setOffline(s, false);
            return true;
        case Outcome::Refused:
            // Kept: a PLC busy or in maintenance takes it at a later poll.
            fault(p, s, "the PLC refuses the write: " + why);
            return true;
        case Outcome::Lost: lost(why); return false;
        }
        return true;
    }

    // False when the connection was lost.
    bool read(const Place& p)
    {
        VarState& s = state(p.var);
        std::string why;
        Outcome o = Outcome::Done;
        if (p.form == Form::Bit) {
            std::uint8_t bit = 0;
            o = link_.readBits(p, &bit, why);
            if (o == Outcome::Done) {
                const unsigned char value = bit ? 1 : 0;
                store(p, s, &value, 1);
            }
        } else {
            std::uint16_t registers[MaxTextRegisters] = {};
            o = link_.readRegisters(p, registers, why);
            if (o == Outcome::Done)
                convert(p, s, registers);
        }
        if (o == Outcome::Refused)
            fault(p, s, "the PLC refuses the read: " + why);
        if (o == Outcome::Lost) {
            lost(why);
            return false;
        }
        return true;
    }

    // False when the connection was lost.
    bool readGroup(Group& g)
    {
        if (g.split || g.members.size() == 1) {
            for (const Place* p : g.members) {
                if (!read(*p))
                    return false;
            }
            return true;
        }
        std::uint16_t registers[MaxReadRegisters] = {};
        std::string why;
        switch (link_.readRegisters(g.span, registers, why)) {
        case Outcome::Done:
            for (const Place* p : g.members)
                convert(*p, state(p->var), registers + (p->address - g.span.address));
            return true;
        case Outcome::Refused:
            // Which of them the PLC lacks, each member's own read tells (and logs).
            g.split = true;
            return readGroup(g);
        case Outcome::Lost: lost(why); return false;
        }
        return true;
    }

    void convert(const Place& p, VarState& s, const std::uint16_t* registers)
    {
        const PlantVariable& v = plantVariable(p.var);
        if (p.form == Form::Text) {
            const std::string text = decodeText(p, registers);
            store(p, s, text.data(), text.size());
            return;
        }
        const std::optional<double> value = decodeNumber(p, registers);
        if (!value) {
            fault(p, s, "the registers hold no finite number");
            return;
        }
        if (v.type == LIBSH_TYPE_DOUBLE) {
            store(p, s, &*value, sizeof(double));
            return;
        }
        const std::optional<std::uint8_t> byte = toByte(*value);
        if (!byte) {
            char what[96];
            std::snprintf(what, sizeof what, "the value %g does not fit a byte (0..255)", *value);
            fault(p, s, what);
            return;
        }
        store(p, s, &*byte, 1);
    }

    const Mapping& mapping_;
    LibshPlant* plant_;
    PlcLink link_;
    std::array<VarState, VarCount> vars_{};
    Backoff backoff_;
    Clock::time_point nextConnect_{};
    std::string connectFault_;
    std::vector<Group> groups_;
};

}  // namespace

bool stopRequested() { return plant::stopRequested(); }

void stopOnSignals()
{
    plant::stopOnSignals();
    // A write to a connection the PLC has closed fails with EPIPE instead of ending the bridge.
    ::signal(SIGPIPE, SIG_IGN);
}

int serve(const Mapping& mapping)
{
    LibshPlant* plant = nullptr;
    if (int rc = LibshPlantCreate(nullptr, PlantSpecs.data(), VarCount, &plant); rc != LIBSH_OK) {
        say("cannot serve %s: libsh code %d%s", LibshSegmentName(), rc,
            rc == LIBSH_E_EXISTS ? " (a plant already serves it)" : "");
        return ExitFailed;
    }
    const Plc& c = mapping.plc;
    say("serving %s (%d variables) from %s:%d unit %d, polled every %d ms", LibshSegmentName(),
        VarCount, c.host.c_str(), c.port, c.unit, c.pollMs);

    Bridge bridge(mapping, plant);
    const auto poll = std::chrono::milliseconds(c.pollMs);
    const Clock::time_point start = Clock::now();
    Clock::time_point nextBeat = start;
    int rc = ExitOk;
    while (!stopRequested()) {
        Clock::time_point now = Clock::now();
        if (now >= nextBeat) {
            if (LibshPlantHeartbeat(plant) == LIBSH_E_SHRUNK) {
                say("the segment %s was cut short under the bridge (truncated by another "
                    "process); its values are lost, stopping",
                    LibshSegmentName());
                rc = ExitFailed;
                break;
            }
            nextBeat = now + HeartbeatInterval;
        }
        bridge.poll(now);
        // The next poll on the grid after the work is done: a poll that took longer than the
        // interval leaves out the ones it overran, so reads never queue up behind a slow PLC.
        now = Clock::now();
        Clock::time_point wake = start + (now - start) / poll * poll + poll;
        plant::sleepUntil(wake);
    }
    if (rc == ExitOk)
        say("stopping; %s removed", LibshSegmentName());
    LibshPlantDestroy(plant);
    return rc;
}

}  // namespace konsivo::bridge
