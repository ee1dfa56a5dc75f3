/*
 * Converts canvas pixels to and from PNG through libpng's simplified API, in which one png_image
 * carries the size, format and error state of a whole operation. Both writers first go through
 * rgbBytes, whose empty result stops them before libpng is called. The reader goes the other way
 * and fills its result only after the whole image is decoded, so a failure leaves it empty.
 */
#include "raster/png.h"

#include <cstring>

#include <png.h>

namespace konsivo {

namespace {

// The pixels as 8-bit RGB triples, and a simplified-API image description for them; empty bytes
// when the sizes do not match.
std::vector<png_byte> rgbBytes(int width, int height, const std::vector<Color>& pixels,
                               png_image& image)
{
    // libpng requires the fields left unset, its opaque pointer among them, to be zero.
    std::memset(&image, 0, sizeof image);
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height))
        return {};
    std::vector<png_byte> bytes(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // A pixel 0x00123456 becomes 0x12, 0x34, 0x56; each cast drops the bits above its byte.
        bytes[3 * i] = png_byte(pixels[i] >> 16);
        bytes[3 * i + 1] = png_byte(pixels[i] >> 8);
        bytes[3 * i + 2] = png_byte(pixels[i]);
    }
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    return bytes;
}

}  // namespace

std::optional<std::string> encodePng(int width, int height, const std::vector<Color>& pixels)
{
    png_image image;
    const std::vector<png_byte> bytes = rgbBytes(width, height, pixels, image);
    if (bytes.empty())
        return std::nullopt;
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    // The row stride of 0 means rows packed without padding, as rgbBytes lays them out.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::string out(size, '\0');
    const int ok =
        png_image_write_to_memory(&image, out.data(), &size, 0, bytes.data(), 0, nullptr);
    png_image_free(&image);
    if (!ok)
        return std::nullopt;
    out.resize(size);
    return out;
}

bool writePng(const std::string& path, int width, int height, const std::vector<Color>& pixels)
{
    png_image image;
    const std::vector<png_byte> bytes = rgbBytes(width, height, pixels, image);
    if (bytes.empty())
        return false;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

PngImage readPng(const std::string& path)
{
    PngImage out;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return out;
    // Set between the two read calls: the first fills in the file's own format, while
    // PNG_IMAGE_SIZE and the conversion go by this one. With no background given, transparent
    // pixels are blended onto the buffer's zeros, that is onto black.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return out;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = rgb(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
    return out;
}

}  // namespace konsivo
