/*
 * Points fileNames() into the test's folder and routes beeps to beeps_.
 */
#include "settings_fixture.h"

#include "files/file_names.h"
#include "platform/sound.h"

namespace konsivo::test {

void SettingsFixture::SetUp()
{
    iniPath_ = dir_.file("konsivo.ini");
    settingsPath_ = dir_.file("settings.ini");
    fileNames().IniFileName = iniPath_;
    fileNames().SettingsFileName = settingsPath_;
    setBeepHandler([this](int frequency, int ms) { beeps_.emplace_back(frequency, ms); });
}

// The handler captures this, so it must not outlive the fixture.
void SettingsFixture::TearDown() { setBeepHandler(nullptr); }

}  // namespace konsivo::test
