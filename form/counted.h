#pragma once
// A value of the form that counts its writes: whoever shows it remembers the count it showed and
// knows the value unchanged while the count is, without comparing the value (a text compared on
// every tick costs more than the tick's own work). Reads as the value it holds.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace konsivo {

template <typename T> class Counted {
public:
    Counted() = default;
    // clang-format 14 and 19 lay out a requires clause differently; these stay as written.
    // clang-format off
    template <typename U>
        requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::decay_t<U>, Counted>)
    Counted(U&& value)
        : value_(std::forward<U>(value))
    {}
    // clang-format on
    Counted(const Counted&) = default;
    Counted& operator=(const Counted& other)
    {
        value_ = other.value_;
        ++writes_;
        return *this;
    }
    // clang-format off
    template <typename U>
        requires std::is_assignable_v<T&, U&&> && (!std::is_same_v<std::decay_t<U>, Counted>)
    Counted& operator=(U&& value)
    {
        // clang-format on
        value_ = std::forward<U>(value);
        ++writes_;
        return *this;
    }

    const T& get() const { return value_; }
    operator const T&() const { return value_; }
    // And as what the value itself converts to (a text to a std::string_view).
    // clang-format off
    template <typename V>
        requires (!std::is_same_v<V, T>) && std::is_convertible_v<const T&, V>
    operator V() const
    {
        // clang-format on
        return value_;
    }
    // A write that keeps the value counts as well.
    std::uint64_t writes() const { return writes_; }

    friend bool operator==(const Counted& a, const Counted& b) { return a.value_ == b.value_; }
    template <typename U> friend bool operator==(const Counted& a, const U& b)
    {
        return a.value_ == b;
    }

private:
    T value_{};
    std::uint64_t writes_ = 0;
};

}  // namespace konsivo
