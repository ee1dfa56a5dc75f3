#pragma once
// The sections and keys of the main INI file (IniFileName), for everyone who reads or writes it:
// start-up, the window's place, the level save, the run records, the history and the publisher.
// [General] is only ever read; of [S_Consistency] start-up reads every key and writes CountFile
// back, the level save writes the levels and mark times; [Position] is the window's, read at its
// creation and saved when it goes; [Records], [History] and [Publish] are read once when the window
// starts. What a missing key gives is its reader's.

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

inline constexpr const char* Records = "Records";
inline constexpr const char* Keep = "Keep";

inline constexpr const char* History = "History";
inline constexpr const char* Days = "Days";

// The publisher's section (publish_config.h says what each key holds).
inline constexpr const char* Publish = "Publish";
inline constexpr const char* Broker = "Broker";
inline constexpr const char* ClientId = "ClientId";
inline constexpr const char* Topic = "Topic";
inline constexpr const char* CaFile = "CaFile";
inline constexpr const char* CredentialsFile = "CredentialsFile";

}  // namespace konsivo::main_ini
