#pragma once
// Where the form's controls stand in its client area, as the form holds them; both front ends
// create their widgets from this one table.

#include <array>
#include <cstddef>

#include "form/form_state.h"
#include "raster/font.h"

namespace konsivo {

struct Place {
    int left, top, width, height;
};

// The client area's height, whatever its width; the controls stand in it.
constexpr int ClientHeight = 203;

constexpr Place Image1Place{2, 0, Image1Width, Image1Height};
constexpr Place Image2Place{0, 0, Image2Width, Image2Height};
constexpr Place LabelKonzPlace{88, 136, 50, 13};
constexpr Place MeasurePlace{0, 180, 57, 17};
constexpr Place GraphPlace{142, 180, 57, 17};
constexpr Place LevelPlace{344, 180, 41, 17};
constexpr std::array<Place, TrackBarCount> TrackBarPlaces{{
    {392, 56, 17, 121},
    {416, 56, 17, 121},
    {440, 56, 17, 121},
    {464, 56, 17, 121},
    {488, 56, 17, 121},
    {392, 2, 121, 17},
    {392, 18, 121, 17},
}};
constexpr std::array<Place, LevelBarCount> StaticTextPlaces{{
    {395, 43, 17, 17},
    {419, 43, 17, 17},
    {444, 43, 17, 17},
    {467, 43, 17, 17},
    {490, 43, 17, 17},
}};
// The controls in the form's tab order, which is also the order both front ends make them in (a
// static text made after a track bar lies above it): Measure, TrackBar1, Graph, Level,
// TrackBar2 to TrackBar4, StaticText1 to StaticText4, TrackBar5, StaticText5, TrackBar6,
// TrackBar7.
enum class TabControl { Measure, Graph, Level, TrackBar, StaticText };
struct TabStop {
    TabControl control;
    std::size_t index;  // among the track bars or the static texts from 0; 0 for a button
};
constexpr std::array<TabStop, 3 + TrackBarCount + LevelBarCount> TabOrder{{
    {TabControl::Measure, 0},
    {TabControl::TrackBar, 0},
    {TabControl::Graph, 0},
    {TabControl::Level, 0},
    {TabControl::TrackBar, 1},
    {TabControl::TrackBar, 2},
    {TabControl::TrackBar, 3},
    {TabControl::StaticText, 0},
    {TabControl::StaticText, 1},
    {TabControl::StaticText, 2},
    {TabControl::StaticText, 3},
    {TabControl::TrackBar, 4},
    {TabControl::StaticText, 4},
    {TabControl::TrackBar, 5},
    {TabControl::TrackBar, 6},
}};

// The height of one line of the form's font as the canvas measures it (13 pixels for the usual
// face, and so where no face is found), which lays out the correction rows; a toolkit's own line
// height of the same face can be a pixel less.
inline int formLineHeight()
{
    const int height = fontLineHeight(Font{});
    return height > 0 ? height : FormFontLineHeight;
}

// Beyond every width the window takes; kept as the form holds them.
constexpr int HiddenLabelsLeft = 752;
constexpr std::array<int, 4> HiddenLabelTops{8, 32, 56, 80};
constexpr int HiddenLabelWidth = 32;
constexpr int HiddenLabelHeight = 13;

}  // namespace konsivo
