#pragma once
// What a front end showed last of the form's state, so that only a change reaches its widgets or
// windows: a tick with nothing changed touches none of them.

#include <cstdint>
#include <optional>
#include <string>

#include "form/counted.h"

namespace konsivo {

// True when value is not the one shown last (nothing shown yet counts as another); shown then
// holds it.
template <typename T, typename U> bool takeChange(std::optional<T>& shown, const U& value)
{
    if (shown && *shown == value)
        return false;
    shown = value;
    return true;
}

// The write count of a text not looked at yet: no counted text has it.
constexpr std::uint64_t NotLookedAt = ~std::uint64_t(0);

// True when text was written since its count was kept in shownWrites (which takes the new count)
// and differs from the one shown; shown then holds it. A text is compared only when written, and
// converted for the widget only when it differs.
inline bool takeTextChange(const Counted<std::string>& text, std::uint64_t& shownWrites,
                           std::string& shown)
{
    if (text.writes() == shownWrites)
        return false;
    shownWrites = text.writes();
    if (text.get() == shown)
        return false;
    shown = text.get();
    return true;
}

}  // namespace konsivo
