#include "settings/levels.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "display/graph.h"
#include "files/file_names.h"
#include "files/main_ini.h"
#include "form/view_geometry.h"
#include "platform/ini.h"
#include "platform/sound.h"

namespace konsivo {

namespace {

constexpr int PanelMargin = 10;
static_assert(std::size(main_ini::LevelKeys) == LevelBarCount + 1,
              "a key for every level bar, by tag");

bool isLevelBar(int tag) { return tag >= 1 && tag <= LevelBarCount; }

// 64-bit, because a stored level may be any 32-bit value and Max minus it need not fit.
void placeBar(TrackBarState& bar, std::int64_t position)
{
    // With Max 100, a stored level of 300 asks for position -200 and lands at 0, so a later save
    // writes 100.
    bar.position = static_cast<int>(std::clamp<std::int64_t>(position, 0, bar.max));
}

}  // namespace

void trackBarsStartPositions(FormState& form)
{
    for (int tag = 1; tag <= LevelBarCount; ++tag) {
        TrackBarState& bar = form.trackBar(tag);
        placeBar(bar, std::int64_t{bar.max} - form.LevelValues[tag]);
    }
    placeBar(form.trackBar(TimeBar1), form.TimeControl1);
    placeBar(form.trackBar(TimeBar2), form.TimeControl2);
}

void TrackBar1Change(FormState& form, int tag)
{
    if (tag < 1 || tag > TrackBarCount)
        return;
    const TrackBarState& bar = form.trackBar(tag);
    std::int32_t level = 0;
    if (isLevelBar(tag)) {
        // With Max 100 and position 15 this gives 84, while LevelClick would save 85. At position
        // Max it gives -1.
        level = bar.max - bar.position - 1;
        form.LevelValues[tag] = level;
    }
    beep(TrackBarBeepFrequency, TrackBarBeepMs);
    form.MeasureLatch = true;
    form.PlotX() = 0;
    RedrawGraphForSetting(form, tag, bar.position, level);
}

void LevelClick(FormState& form)
{
    if (form.Level.tag == 0) {
        form.Width = form.PanelWidth + PanelMargin;
        form.Level.tag = 1;
        form.Level.caption = "Save";
        return;
    }
    // The panel closes before the write, because a throw from iniWriteEntries would otherwise
    // leave the button on "Save".
    form.Level.tag = 0;
    form.Level.caption = "Level";
    form.Width = GraphViewWidth;

    std::vector<IniEntry> levels;
    for (int tag = 1; tag <= LevelBarCount; ++tag) {
        const TrackBarState& bar = form.trackBar(tag);
        levels.push_back({main_ini::S_Consistency, main_ini::LevelKeys[tag],
                          std::to_string(bar.max - bar.position)});
    }
    levels.push_back({main_ini::S_Consistency, main_ini::TimeControl1,
                      std::to_string(form.trackBar(TimeBar1).position)});
    levels.push_back({main_ini::S_Consistency, main_ini::TimeControl2,
                      std::to_string(form.trackBar(TimeBar2).position)});
    iniWriteEntries(fileNames().IniFileName, levels);
}

}  // namespace konsivo
