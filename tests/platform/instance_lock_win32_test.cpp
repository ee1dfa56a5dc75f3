// The folder's lock on Windows, a named mutex: one holder at a time, another lock of the same
// folder refused however its path is spelt in case, and let go with its holder.

#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace konsivo {
namespace {

using State = InstanceLock::State;

TEST(InstanceLock, OneHolderAtATimeAndTheNextOnceItIsLetGo)
{
    test::TempDir dir;
    const std::string path = dir.file("konsivo.lock");
    auto first = std::make_unique<InstanceLock>();
    EXPECT_EQ(first->state(), State::NotTaken);
    ASSERT_EQ(first->take(path), State::Held) << first->error();
    {
        InstanceLock second;
        EXPECT_EQ(second.take(path), State::HeldByAnother);
        EXPECT_EQ(second.error(), "");
        // The file system matches names without regard to case, and so does the lock.
        std::string shouting = path;
        for (char& c : shouting)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        EXPECT_EQ(InstanceLock().take(shouting), State::HeldByAnother) << shouting;
        InstanceLock elsewhere;
        EXPECT_EQ(elsewhere.take(dir.file("other.lock")), State::Held);
    }
    EXPECT_EQ(InstanceLock().take(path), State::HeldByAnother);
    first.reset();
    InstanceLock third;
    EXPECT_EQ(third.take(path), State::Held) << third.error();
}

}  // namespace
}  // namespace konsivo
