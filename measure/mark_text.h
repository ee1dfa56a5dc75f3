#pragma once
// The texts of the three marks: what is written to the plant, shown in the caption and kept in
// TextT1 to TextT3. Texts are Windows-1252 bytes.

#include <cstdint>
#include <string>

#include "form/form_state.h"

namespace konsivo {

// The degree sign in the plant's code page.
constexpr char DegreeSign = '\xB0';

// "57\xB0/30s" for 57 at 30 seconds; a negative value keeps its minus sign.
std::string FormatMarkText(std::int32_t value, std::int32_t seconds);

// The caption shows the three texts in the order T1, T2 (the end mark), T3, four blanks apart.
void UpdateMarkCaption(FormState& form);

}  // namespace konsivo
