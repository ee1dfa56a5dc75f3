#include "settings_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "files/file_names.h"
#include "platform/sound.h"

namespace konsivo::test {

void SettingsFixture::SetUp()
{
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "konsivo-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    iniPath_ = dir_ + "/konsivo.ini";
    settingsPath_ = dir_ + "/settings.ini";
    fileNames().IniFileName = iniPath_;
    fileNames().SettingsFileName = settingsPath_;
    setBeepHandler([this](int frequency, int ms) { beeps_.emplace_back(frequency, ms); });
}

void SettingsFixture::TearDown()
{
    setBeepHandler(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void SettingsFixture::writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

std::string SettingsFixture::readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SettingsFixture::exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace konsivo::test
