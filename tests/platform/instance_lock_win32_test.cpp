// The folder's lock on Windows, a named mutex: one holder at a time, the same folder however its
// path is cased, let go with its holder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/instance_lock.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using State = InstanceLock::State;

TEST(InstanceLockWin32, OneHolderAtATimeWhateverTheCaseOfThePath)
{
    test::TempDir dir;
    const std::string path = dir.file("konsivo.lock");
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    auto first = std::make_unique<InstanceLock>();
    ASSERT_EQ(first->take(path), State::Held) << first->error();
    {
        InstanceLock second;
        EXPECT_EQ(second.take(path), State::HeldByAnother);
        InstanceLock cased;
        EXPECT_EQ(cased.take(upper), State::HeldByAnother);
        InstanceLock elsewhere;
        EXPECT_EQ(elsewhere.take(dir.file("other.lock")), State::Held);
    }
    EXPECT_EQ(InstanceLock().take(path), State::HeldByAnother);
    first.reset();
    EXPECT_EQ(InstanceLock().take(path), State::Held);
}

}  // namespace
}  // namespace konsivo
