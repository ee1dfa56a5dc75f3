#include "history/curve_blob.h"

#include <cstdint>

namespace konsivo {

namespace {

void putVarint(std::string& out, std::int64_t delta)
{
    // Zigzag: small negative and positive differences both become small unsigned numbers.
    auto u = static_cast<std::uint64_t>((delta << 1) ^ (delta >> 63));
    // Seven bits a byte, lowest first; 0x80 says more follow. A delta of 100 folds to 200 and goes
    // out as 0xC8 0x01.
    while (u >= 0x80) {
        out += static_cast<char>((u & 0x7F) | 0x80);
        u >>= 7;
    }
    out += static_cast<char>(u);
}

// Moves at past the bytes it reads. False when they end inside a number or ten bytes bring no last
// one.
bool getVarint(std::string_view bytes, std::size_t& at, std::int64_t& delta)
{
    std::uint64_t u = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size())
            return false;
        const auto b = static_cast<unsigned char>(bytes[at++]);
        u |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            // Undoes the fold: 1 gives 0 ^ -1 = -1, 2 gives 1.
            delta = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
            return true;
        }
    }
    return false;
}

bool fits32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Two 32-bit numbers differ by less than 2^33; a larger difference is no curve's, and adding it
// could overflow.
bool isStep(std::int64_t d)
{
    constexpr std::int64_t Limit = std::int64_t{1} << 33;
    return d > -Limit && d < Limit;
}

}  // namespace

std::string encodeCurve(const std::vector<RunPoint>& points)
{
    std::string out;
    out.reserve(points.size() * 2 + 8);
    std::int64_t seconds = 0;
    std::int64_t value = 0;
    for (const RunPoint& p : points) {
        putVarint(out, p.seconds - seconds);
        putVarint(out, p.value - value);
        seconds = p.seconds;
        value = p.value;
    }
    return out;
}

std::optional<std::vector<RunPoint>> decodeCurve(std::string_view bytes)
{
    std::vector<RunPoint> points;
    std::int64_t seconds = 0;
    std::int64_t value = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::int64_t ds = 0;
        std::int64_t dv = 0;
        if (!getVarint(bytes, at, ds) || !getVarint(bytes, at, dv))
            return std::nullopt;
        if (!isStep(ds) || !isStep(dv))
            return std::nullopt;
        seconds += ds;
        value += dv;
        if (!fits32(seconds) || !fits32(value))
            return std::nullopt;
        points.push_back({static_cast<std::int32_t>(seconds), static_cast<std::int32_t>(value)});
    }
    return points;
}

}  // namespace konsivo
