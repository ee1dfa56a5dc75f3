// The chord's key state against the keyboard's own: keys whose releases went to another window
// count as up once the keyboard no longer holds them, and nothing else changes the state.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QObject>

#include "form/form_state.h"
#include "support/qt_app.h"
#include "ui/key_chord_filter.h"

namespace konsivo {
namespace {

using test::guiApp;

// X key codes of C and O on a PC keyboard with a US layout.
constexpr unsigned KeyCodeC = 54;
constexpr unsigned KeyCodeO = 32;

class KeyChordFilterTest : public ::testing::Test {
protected:
    void SetUp() override { guiApp(); }

    // A key event as the X11 plugin delivers it: with the key's X key code.
    void key(QEvent::Type type, Qt::Key k, unsigned keyCode)
    {
        const QString text = k == Qt::Key_C ? QStringLiteral("c") : QStringLiteral("o");
        QKeyEvent event(type, k, Qt::NoModifier, keyCode, keyCode, 0, text);
        filter_.eventFilter(&target_, &event);
    }
    void pressChord(unsigned codeC = KeyCodeC, unsigned codeO = KeyCodeO)
    {
        key(QEvent::KeyPress, Qt::Key_C, codeC);
        key(QEvent::KeyPress, Qt::Key_O, codeO);
    }
    static HeldKeys holding(std::vector<unsigned> codes)
    {
        HeldKeys keys;
        for (unsigned code : codes)
            keys.set(code);
        return keys;
    }

    // eventFilter is protected: the test reaches it as the application does.
    struct Filter : KeyChordFilter {
        using KeyChordFilter::eventFilter;
        using KeyChordFilter::KeyChordFilter;
    };

    FormState form_;
    std::optional<HeldKeys> keyboard_;
    int asked_ = 0;
    QObject target_;
    Filter filter_{nullptr, form_, [this] {
                       ++asked_;
                       return keyboard_;
                   }};
};

TEST_F(KeyChordFilterTest, KeysTheKeyboardNoLongerHoldsCountAsUp)
{
    struct Case {
        const char* note;
        std::optional<HeldKeys> keyboard;
        bool cDown, oDown;
    } cases[] = {
        {"both released over another window", holding({}), false, false},
        {"both still held", holding({KeyCodeC, KeyCodeO}), true, true},
        {"O released elsewhere, C held", holding({KeyCodeC}), true, false},
        {"other keys held do not count", holding({KeyCodeC + 1, KeyCodeO + 1, 38}), false, false},
        {"the keyboard cannot be asked", std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        pressChord();
        keyboard_ = c.keyboard;
        filter_.forgetReleasedKeys();
        EXPECT_EQ(form_.KeyCDown, c.cDown) << c.note;
        EXPECT_EQ(form_.KeyODown, c.oDown) << c.note;
    }
}

TEST_F(KeyChordFilterTest, TheKeyboardIsAskedOnlyWhileAKeyIsBelievedDown)
{
    keyboard_ = holding({});
    filter_.forgetReleasedKeys();
    EXPECT_EQ(asked_, 0) << "no key down: no round trip to the X server";
    pressChord();
    key(QEvent::KeyRelease, Qt::Key_C, KeyCodeC);
    key(QEvent::KeyRelease, Qt::Key_O, KeyCodeO);
    filter_.forgetReleasedKeys();
    EXPECT_EQ(asked_, 0);
    key(QEvent::KeyPress, Qt::Key_O, KeyCodeO);
    filter_.forgetReleasedKeys();
    EXPECT_EQ(asked_, 1);
    EXPECT_FALSE(form_.KeyODown);
}

TEST_F(KeyChordFilterTest, AKeyWithoutAKeyCodeIsLeftToItsEvents)
{
    // Platforms other than X11 give no key code; there the keyboard has nothing to say.
    pressChord(0, 0);
    keyboard_ = holding({});
    filter_.forgetReleasedKeys();
    EXPECT_TRUE(form_.KeyCDown);
    EXPECT_TRUE(form_.KeyODown);
}

TEST_F(KeyChordFilterTest, TheLastPressGivesTheKeyCode)
{
    // Another keyboard layout, or a second keyboard: C comes with another key code this time.
    pressChord();
    key(QEvent::KeyRelease, Qt::Key_C, KeyCodeC);
    key(QEvent::KeyPress, Qt::Key_C, 99);
    keyboard_ = holding({99, KeyCodeO});
    filter_.forgetReleasedKeys();
    EXPECT_TRUE(form_.KeyCDown);
    keyboard_ = holding({KeyCodeC, KeyCodeO});
    filter_.forgetReleasedKeys();
    EXPECT_FALSE(form_.KeyCDown);
    EXPECT_TRUE(form_.KeyODown);
}

}  // namespace
}  // namespace konsivo
