// What a front end showed last: a value reaches a widget only when it differs from the one shown,
// and a counted text is not even compared while nobody has written it.

#include "form/shown.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace konsivo {
namespace {

TEST(Shown, AValueIsTakenOnlyWhenItDiffersFromTheOneShown)
{
    std::optional<int> shown;
    struct Step {
        int value;
        bool taken;
    };
    const Step steps[] = {{0, true}, {0, false}, {4, true}, {4, false}, {0, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(takeChange(shown, s.value), s.taken) << s.value;
        EXPECT_EQ(shown, s.value);
    }
    // Forgotten (a control that moved by itself): the same value is taken again.
    shown.reset();
    EXPECT_TRUE(takeChange(shown, 0));
}

TEST(Shown, ATextIsComparedOnlyWhenWrittenAndTakenOnlyWhenItDiffers)
{
    Counted<std::string> text;
    std::uint64_t shownWrites = NotLookedAt;
    std::string shown;
    EXPECT_FALSE(takeTextChange(text, shownWrites, shown)) << "empty, as shown";
    text = "57";
    EXPECT_TRUE(takeTextChange(text, shownWrites, shown));
    EXPECT_EQ(shown, "57");
    EXPECT_FALSE(takeTextChange(text, shownWrites, shown)) << "not written since";
    text = "57";
    EXPECT_FALSE(takeTextChange(text, shownWrites, shown)) << "written, but the same";
    // Not written: not compared, whatever the shown text is now.
    shown = "other";
    EXPECT_FALSE(takeTextChange(text, shownWrites, shown));
    EXPECT_EQ(shown, "other");
    text = "58";
    EXPECT_TRUE(takeTextChange(text, shownWrites, shown));
    EXPECT_EQ(shown, "58");

    // A text never looked at is compared at the first look even when no write came yet.
    Counted<std::string> made("Messen");
    std::uint64_t madeWrites = NotLookedAt;
    std::string madeShown;
    EXPECT_TRUE(takeTextChange(made, madeWrites, madeShown));
    EXPECT_EQ(madeShown, "Messen");
}

}  // namespace
}  // namespace konsivo
