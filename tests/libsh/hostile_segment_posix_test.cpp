// Segments whose object is not the size their header claims: POSIX shared memory has any size a
// byte long, where a Windows mapping holds whole pages (a table cut short within its last page
// is not cut short there), so these cases are Linux's alone.

#include <functional>

#include "tests/libsh/hostile_segment.h"

namespace libshtest {
namespace {

class HostileObjectSizeTest : public HostileLayoutTest {};

INSTANTIATE_TEST_SUITE_P(Versions, HostileObjectSizeTest, everyLayoutVersion(), layoutVersionName);

TEST_P(HostileObjectSizeTest, OpenRefusesObjectsTooSmallForTheirTable)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&, std::size_t&)> damage;
        int32_t result;
    } cases[] = {
        {"empty object, plant still creating it", [](Bytes&, std::size_t& size) { size = 0; },
         -LIBSH_E_NO_PLANT},
        {"shorter than a header", [](Bytes&, std::size_t& size) { size = 20; }, -LIBSH_E_CORRUPT},
        {"count past the object", [](Bytes& b, std::size_t&) { put(b, HeaderCount, 4u); },
         -LIBSH_E_CORRUPT},
        {"table cut short", [](Bytes&, std::size_t& size) { size -= 1; }, -LIBSH_E_CORRUPT},
        {"huge object, small table",
         [](Bytes&, std::size_t& size) { size = std::size_t(64) << 20; }, 1},
    };
    for (const Case& c : cases) {
        Bytes b = goodSegment(version(), 3);
        std::size_t size = b.size();
        c.damage(b, size);
        forge(b, size);
        EXPECT_EQ(MemShOpen(nullptr), c.result) << c.what;
        MemShClose();
    }
}

}  // namespace
}  // namespace libshtest
