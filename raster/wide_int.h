#pragma once
// A signed 128-bit integer, for the line arithmetic whose terms pass 64 bits between the far ends
// of the coordinate range: the compiler's own where it has one; elsewhere (32-bit x86, where the
// Windows edition is built) two 64-bit words in two's complement with the few operations the
// canvas needs, division truncating towards zero as the built-in one does.

#include <cstdint>

namespace konsivo {

#if defined(__SIZEOF_INT128__)

__extension__ typedef __int128 Wide;

#else

class Wide {
public:
    constexpr Wide() = default;
    constexpr Wide(long long v)
        : lo_(std::uint64_t(v)),
          hi_(v < 0 ? ~std::uint64_t(0) : 0)
    {}
    constexpr explicit operator long long() const { return (long long)lo_; }

    friend constexpr Wide operator+(Wide a, Wide b)
    {
        Wide r;
        r.lo_ = a.lo_ + b.lo_;
        r.hi_ = a.hi_ + b.hi_ + (r.lo_ < a.lo_ ? 1 : 0);
        return r;
    }
    friend constexpr Wide operator-(Wide a)
    {
        Wide r;
        r.lo_ = ~a.lo_ + 1;
        r.hi_ = ~a.hi_ + (r.lo_ == 0 ? 1 : 0);
        return r;
    }
    friend constexpr Wide operator-(Wide a, Wide b) { return a + -b; }
    friend constexpr Wide operator*(Wide a, Wide b)
    {
        // The low 128 bits of the product, which two's complement makes right for any signs.
        const std::uint64_t a0 = a.lo_ & 0xFFFFFFFFu, a1 = a.lo_ >> 32;
        const std::uint64_t b0 = b.lo_ & 0xFFFFFFFFu, b1 = b.lo_ >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
        Wide r;
        r.lo_ = (middle << 32) | (p00 & 0xFFFFFFFFu);
        r.hi_ = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32) + a.lo_ * b.hi_ + a.hi_ * b.lo_;
        return r;
    }
    friend constexpr Wide operator<<(Wide a, int n)
    {
        Wide r;
        if (n >= 64) {
            r.hi_ = a.lo_ << (n - 64);
        } else if (n > 0) {
            r.hi_ = (a.hi_ << n) | (a.lo_ >> (64 - n));
            r.lo_ = a.lo_ << n;
        } else {
            r = a;
        }
        return r;
    }
    friend constexpr Wide operator/(Wide a, Wide b) { return divide(a, b, false); }
    friend constexpr Wide operator%(Wide a, Wide b) { return divide(a, b, true); }
    constexpr Wide& operator--() { return *this = *this - 1; }

    friend constexpr bool operator==(Wide a, Wide b) { return a.lo_ == b.lo_ && a.hi_ == b.hi_; }
    friend constexpr bool operator<(Wide a, Wide b)
    {
        return a.hi_ != b.hi_ ? std::int64_t(a.hi_) < std::int64_t(b.hi_) : a.lo_ < b.lo_;
    }
    friend constexpr bool operator>(Wide a, Wide b) { return b < a; }
    friend constexpr bool operator<=(Wide a, Wide b) { return !(b < a); }
    friend constexpr bool operator>=(Wide a, Wide b) { return !(a < b); }

private:
    constexpr bool negative() const { return std::int64_t(hi_) < 0; }

    // Truncating division (or its remainder, which takes the dividend's sign) by long division of
    // the magnitudes.
    static constexpr Wide divide(Wide a, Wide b, bool remainder)
    {
        const bool negA = a.negative(), negB = b.negative();
        Wide n = negA ? -a : a;
        const Wide d = negB ? -b : b;
        Wide q, r;
        for (int bit = 127; bit >= 0; --bit) {
            r = r << 1;
            const std::uint64_t word = bit >= 64 ? n.hi_ : n.lo_;
            r.lo_ |= (word >> (bit % 64)) & 1;
            if (!(unsignedLess(r, d))) {
                r = r - d;
                if (bit >= 64)
                    q.hi_ |= std::uint64_t(1) << (bit - 64);
                else
                    q.lo_ |= std::uint64_t(1) << bit;
            }
        }
        if (remainder)
            return negA ? -r : r;
        return negA != negB ? -q : q;
    }
    static constexpr bool unsignedLess(Wide a, Wide b)
    {
        return a.hi_ != b.hi_ ? a.hi_ < b.hi_ : a.lo_ < b.lo_;
    }

    std::uint64_t lo_ = 0;
    std::uint64_t hi_ = 0;
};

#endif

}  // namespace konsivo
