#include "raster/png.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "raster/canvas.h"

namespace konsivo {
namespace {

class PngTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("konsivo-png-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(PngTest, SavedImageReadsBackPixelForPixel)
{
    Canvas canvas(7, 5);
    canvas.brush.color = rgb(12, 200, 99);
    canvas.pen.color = clPurple;
    canvas.rectangle(1, 1, 6, 4);
    canvas.pen.color = clLime;
    canvas.moveTo(0, 4);
    canvas.lineTo(7, 0);
    const std::string path = (dir_ / "shape.png").string();
    ASSERT_TRUE(canvas.savePng(path));
    const PngImage back = readPng(path);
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
    const std::string path = (dir_ / "encoded.png").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << *bytes;
    }
    const PngImage back = readPng(path);
    ASSERT_EQ(back.width, 6);
    ASSERT_EQ(back.height, 4);
    EXPECT_EQ(back.pixels, canvas.pixels());
    EXPECT_FALSE(encodePng(4, 4, canvas.pixels()).has_value());  // 24 pixels, not 16
}

TEST_F(PngTest, UnwritablePathIsReportedNotThrown)
{
    Canvas canvas(3, 3);
    EXPECT_FALSE(canvas.savePng((dir_ / "no-such-dir" / "x.png").string()));
    EXPECT_FALSE(writePng((dir_ / "bad.png").string(), 4, 4, canvas.pixels()));  // 9 pixels, not 16
    EXPECT_TRUE(readPng((dir_ / "missing.png").string()).pixels.empty());
}

}  // namespace
}  // namespace konsivo
