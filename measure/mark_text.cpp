/*
 * Builds a mark's text and joins the three stored texts into the form's caption, without drawing
 * or writing to the plant.
 */
#include "measure/mark_text.h"

namespace konsivo {

namespace {

constexpr const char* CaptionGap = "    ";

}  // namespace

std::string FormatMarkText(std::int32_t value, std::int32_t seconds)
{
    std::string text = std::to_string(value);
    text += DegreeSign;
    text += '/';
    text += std::to_string(seconds);
    text += 's';
    return text;
}

void UpdateMarkCaption(FormState& form)
{
    // An empty text keeps its gaps: with only TextT1 set, eight blanks follow it.
    form.Caption = form.TextT1 + CaptionGap + form.TextT2 + CaptionGap + form.TextT3;
}

}  // namespace konsivo
