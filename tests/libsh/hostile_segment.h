#pragma once
// Hostile segments: well-formed ones to damage, forged under the test's segment name, in every
// layout version the library reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libsh/layout.h"
#include "support/segment_object.h"
#include "tests/libsh/forged_segment.h"
#include "tests/libsh/plant_fixture.h"

namespace libshtest {

using namespace libsh;

// A well-formed segment of the given layout version with count entries "V0", "V1", ... of the
// given type and capacity.
inline Bytes goodSegment(std::uint32_t version, std::uint32_t count,
                         std::uint8_t type = LIBSH_TYPE_TEXT, std::uint8_t capacity = 64)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i)
        names.push_back("V" + std::to_string(i));
    std::vector<LibshVarSpec> vars;
    for (const std::string& n : names)
        vars.push_back({n.c_str(), type, capacity});
    Bytes b = forgedSegment(version, vars);
    // The capacity as given whatever the type: a byte or a double with another one is damaged.
    for (std::uint32_t i = 0; i < count; ++i)
        b[entryAt(i) + fieldsOf(version).capacity] = capacity;
    return b;
}

class HostileSegmentTest : public SegmentTest {
protected:
    // Puts bytes under the test's segment name as an object of `size` bytes (the bytes past
    // bytes.size() are zero).
    void forge(const Bytes& bytes, std::size_t size)
    {
        ASSERT_TRUE(libshtest::forge(segment, bytes, size));
    }
    void forge(const Bytes& bytes) { forge(bytes, bytes.size()); }

    // A writable view of the live segment, for damaging it under an attached reader.
    unsigned char* mapLive(std::size_t size)
    {
        live = std::make_unique<konsivo::test::SegmentObjectView>(segment, size);
        EXPECT_NE(live->data(), nullptr);
        return live->data();
    }
    void TearDown() override
    {
        live.reset();
        SegmentTest::TearDown();
    }

    std::unique_ptr<konsivo::test::SegmentObjectView> live;
};

// The same hostile segments in every layout version the library reads: its bound checks must
// hold whichever one a segment claims.
class HostileLayoutTest : public HostileSegmentTest,
                          public ::testing::WithParamInterface<std::uint32_t> {
protected:
    std::uint32_t version() const { return GetParam(); }
    const EntryLayout& fields() const { return fieldsOf(GetParam()); }
};

}  // namespace libshtest
