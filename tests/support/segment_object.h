#pragma once
// A segment's object as the system holds it, for the tests that forge one byte by byte, damage a
// live one or read one back past every mapping: POSIX shared memory on Linux (segment_object.cpp),
// a named file mapping in the session's Local\ namespace on Windows (segment_object_win32.cpp),
// whose size is a whole number of the system's pages and which lives while a handle to it does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace konsivo::test {

using SegmentBytes = std::vector<unsigned char>;

// Puts bytes under name as an object of `size` bytes (the bytes past bytes.size() are zero),
// replacing an object that the test forged there before; false when the system refused. On Windows
// the object holds whole pages (an empty one, a page of zeros) and the test holds it until
// removeSegmentName.
bool forgeSegmentObject(const std::string& name, const SegmentBytes& bytes, std::size_t size);
// Lets a forged object go (Windows; on Linux the name is unlinked as any other).
void releaseForgedSegment(const std::string& name);

// The object's bytes as they are now, all of them, read past every mapping; empty when there is
// none.
SegmentBytes segmentObjectBytes(const std::string& name);
// How large an object the plant side makes for a table of tableBytes: that many bytes on Linux,
// the largest table's pages on Windows (every successor must fit in a mapping that outlives it).
std::size_t plantObjectSize(std::size_t tableBytes);

// A writable view of an existing object's first `size` bytes, for damaging a live segment under
// an attached reader; data() is null when the system refused.
class SegmentObjectView {
public:
    SegmentObjectView(const std::string& name, std::size_t size);
    ~SegmentObjectView();
    SegmentObjectView(const SegmentObjectView&) = delete;
    SegmentObjectView& operator=(const SegmentObjectView&) = delete;
    unsigned char* data() const { return data_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// This process's id, as a plant's header holds its own.
std::int32_t thisProcessId();

}  // namespace konsivo::test
