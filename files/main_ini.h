#pragma once
// The sections and keys of the main INI file (IniFileName) that more than one folder reads or
// writes: start-up, the window's place and the level save. [General] is only ever read; of
// [S_Consistency] start-up reads every key and writes CountFile back, the level save writes the
// levels and mark times; [Position] is the window's, read at its creation and saved when it goes.
// What a missing key gives is its reader's. Each other section's keys live with the folder that
// owns it: [Records] in records/records_ini.h, [History] in history/history_ini.h, [Publish] in
// publish/publish_config.h.

namespace konsivo::main_ini {

inline constexpr const char* General = "General";
inline constexpr const char* StatusFilePath = "StatusFilePath";
inline constexpr const char* SettingsPath = "SettingsPath";

inline constexpr const char* S_Consistency = "S_Consistency";
// S1 ... S5: the levels of the level bars 1 to 5, indexed by the bar's tag.
inline constexpr const char* LevelKeys[6] = {"", "S1", "S2", "S3", "S4", "S5"};
inline constexpr const char* TimeControl1 = "TimeControl1";
inline constexpr const char* TimeControl2 = "TimeControl2";
inline constexpr const char* CountFile = "CountFile";

inline constexpr const char* Position = "Position";
inline constexpr const char* Left = "Left";
inline constexpr const char* Top = "Top";

}  // namespace konsivo::main_ini
