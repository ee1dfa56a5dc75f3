#pragma once
// PNG files of canvas pixels (0x00RRGGBB, rows top down), for screenshots and for looking at a
// drawing outside the program.

#include <optional>
#include <string>
#include <vector>

#include "raster/canvas.h"

namespace konsivo {

// The PNG file's bytes; nothing when the sizes do not match the pixels or encoding fails.
std::optional<std::string> encodePng(int width, int height, const std::vector<Color>& pixels);

// False when the file could not be written or the sizes do not match the pixels.
bool writePng(const std::string& path, int width, int height, const std::vector<Color>& pixels);

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;  // empty when the file could not be read
};

// Any PNG, converted to opaque RGB.
PngImage readPng(const std::string& path);

}  // namespace konsivo
