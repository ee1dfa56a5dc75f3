/*
 * Checks PNG output by round trip: pixels drawn on a canvas go out through savePng, or through
 * encodePng and a separate file write, and come back through readPng for comparison. Failures must
 * show in what the calls return: false, an empty optional or an image without pixels.
 */
#include "raster/png.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "raster/canvas.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

class PngTest : public ::testing::Test {
protected:
    test::TempDir dir_;
};

TEST_F(PngTest, SavedImageReadsBackPixelForPixel)
{
    Canvas canvas(7, 5);
    // Three different channel values, so red and blue swapped on one side only would show.
    canvas.brush.color = rgb(12, 200, 99);
    canvas.pen.color = clPurple;
    canvas.rectangle(1, 1, 6, 4);
    canvas.pen.color = clLime;
    canvas.moveTo(0, 4);
    canvas.lineTo(7, 0);
    const std::string path = dir_.file("shape.png");
    ASSERT_TRUE(canvas.savePng(path));
    const PngImage back = readPng(path);
    // 7x5 and 5x7 both hold 35 pixels, so the pixel comparison alone could miss swapped sides.
    ASSERT_EQ(back.width, 7);
    ASSERT_EQ(back.height, 5);
    EXPECT_EQ(back.pixels, canvas.pixels());
}

// Run records write the encoded bytes through the file layer's write-then-rename.
TEST_F(PngTest, EncodedBytesAreTheSameImage)
{
    Canvas canvas(6, 4);
    canvas.pen.color = clBlue;
    canvas.moveTo(0, 0);
    canvas.lineTo(6, 4);
    const std::optional<std::string> bytes =
        encodePng(canvas.width(), canvas.height(), canvas.pixels());
    ASSERT_TRUE(bytes.has_value());
    const std::string path = dir_.file("encoded.png");
    test::writeFile(path, *bytes);
    const PngImage back = readPng(path);
    ASSERT_EQ(back.width, 6);
    ASSERT_EQ(back.height, 4);
    EXPECT_EQ(back.pixels, canvas.pixels());
    EXPECT_FALSE(encodePng(4, 4, canvas.pixels()).has_value());  // 24 pixels, not 16
}

TEST_F(PngTest, UnwritablePathIsReportedNotThrown)
{
    Canvas canvas(3, 3);
    // Nothing creates the parent directory, so the save fails although the canvas is valid.
    EXPECT_FALSE(canvas.savePng(dir_.file("no-such-dir/x.png")));
    EXPECT_FALSE(writePng(dir_.file("bad.png"), 4, 4, canvas.pixels()));  // 9 pixels, not 16
    EXPECT_TRUE(readPng(dir_.file("missing.png")).pixels.empty());
}

}  // namespace
}  // namespace konsivo
