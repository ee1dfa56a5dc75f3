#pragma once
// Cutting blanks off both ends of a piece of a line, for the line-based readers (INI files, the
// plant simulator's scenarios); each names the characters it counts as blanks.

#include <string_view>

namespace konsivo {

// s without the characters of blanks at its front and its back.
constexpr std::string_view trimmed(std::string_view s, std::string_view blanks)
{
    while (!s.empty() && blanks.find(s.front()) != std::string_view::npos)
        s.remove_prefix(1);
    while (!s.empty() && blanks.find(s.back()) != std::string_view::npos)
        s.remove_suffix(1);
    return s;
}

}  // namespace konsivo
