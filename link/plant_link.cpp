#include "link/plant_link.h"

#include <cstring>
#include <memory>

#include "files/log.h"
#include "libsh/libsh.h"
#include "link/libsh_calls.h"

namespace konsivo {

namespace {

using Buffer = std::array<unsigned char, LIBSH_MAX_VALUE>;

// The link's state. The library is handed a 64-byte buffer for every variable, whatever its type,
// so no plant table can make a read overrun one. The four batch buffers come into being at
// start-up, right after their variable is identified; the others exist from the start.
struct State {
    std::int32_t ident[VarCount] = {};
    Buffer fixed[VarCount] = {};
    std::unique_ptr<Buffer> batch[VarCount];
};

State& state()
{
    static State s;
    return s;
}

int slot(Var v) { return static_cast<int>(v); }

Buffer& buffer(Var v)
{
    State& s = state();
    if (!isBatch(v))
        return s.fixed[slot(v)];
    // A run start reads the batch variables into their buffers; should one not have been
    // allocated (a start-up that stopped early), it is allocated here rather than the read
    // being handed no buffer.
    if (!s.batch[slot(v)])
        linkAllocateBuffer(v);
    return *s.batch[slot(v)];
}

}  // namespace

std::int32_t linkOpen(const std::string& exePath) { return shOpen(exePath); }

std::int32_t linkIdentify(Var v)
{
    std::int32_t id = shGetIdentVarName(varName(v));
    state().ident[slot(v)] = id;
    return id;
}

void linkAllocateBuffer(Var v)
{
    auto& b = state().batch[slot(v)];
    if (isBatch(v) && !b)
        b = std::make_unique<Buffer>();
}

std::int32_t linkClose() { return shClose(); }

std::uint8_t linkRead(Var v)
{
    // The codes are 8-bit; the library's are small positive numbers.
    return static_cast<std::uint8_t>(shReadVar(state().ident[slot(v)], buffer(v).data()));
}

bool linkReadTested(Var v)
{
    std::uint8_t code = linkRead(v);
    if (code == 0)
        return true;
    WriteLog("# Error MemShReadVar (" + std::to_string(code) + ") " + varName(v));
    return false;
}

std::uint8_t linkByte(Var v) { return buffer(v)[0]; }

double linkDouble(Var v)
{
    double d = 0;
    std::memcpy(&d, buffer(v).data(), sizeof d);
    return d;
}

std::string_view linkBytes(Var v)
{
    Buffer& b = buffer(v);
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

bool linkHasBuffer(Var v) { return !isBatch(v) || state().batch[slot(v)] != nullptr; }

void linkWriteText(Var v, std::string_view text)
{
    Buffer& b = buffer(v);
    std::size_t n = text.size() < b.size() - 1 ? text.size() : b.size() - 1;
    std::memcpy(b.data(), text.data(), n);
    std::memset(b.data() + n, 0, b.size() - n);
    shWriteVar(state().ident[slot(v)], b.data());
}

void linkResetForTesting()
{
    State& s = state();
    for (int i = 0; i < VarCount; ++i) {
        s.ident[i] = 0;
        s.fixed[i] = {};
        s.batch[i].reset();
    }
}

}  // namespace konsivo
