#pragma once
// A fresh temporary program folder for each test: the main INI file and the settings file live in
// it, the beep is counted, and the form's state starts as the window's creation leaves it before
// the settings steps.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "form/form_state.h"
#include "support/temp_dir.h"

namespace konsivo::test {

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempDir dir_;
    std::string iniPath_;
    std::string settingsPath_;
    std::vector<std::pair<int, int>> beeps_;
    FormState form_;
};

}  // namespace konsivo::test
