/*
 * Sets up the track bars, level bars first; the other members keep their declared defaults.
 */
#include "form/form_state.h"

namespace konsivo {

namespace {

constexpr int LevelMax = 100;
constexpr int TimeMax = 90;

}  // namespace

FormState::FormState()
{
    for (int i = 0; i < TrackBarCount; ++i) {
        TrackBarState& bar = TrackBar[i];
        bar.tag = i + 1;
        bar.vertical = i < LevelBarCount;
        bar.max = i < LevelBarCount ? LevelMax : TimeMax;
        // Bars 2 to 5 step by 2, the others by 1.
        bar.lineSize = (i >= 1 && i < LevelBarCount) ? 2 : 1;
        bar.pageSize = 10;
        bar.frequency = 10;
        bar.position = 10;
    }
}

}  // namespace konsivo
