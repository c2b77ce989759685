/*
 * Converts between PNG data and 8-bit RGBA pixels in memory, using libpng's simplified API.
 * Decoding checks the signature, reads the header, limits the size and only then allocates and
 * fills the pixels; each failure is logged and gives nullopt. Decoded colours are not multiplied
 * by alpha until premultiply() is called.
 */
#include "engine/core/image.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace engine {

void Image::premultiply() {
    // A second pass would darken translucent pixels again, so the flag makes repeated calls
    // harmless.
    if (premultiplied)
        return;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        // Adding 127 rounds to the nearest value: colour 201 at alpha 128 gives (25728 + 127) /
        // 255 = 101, where plain division would give 100.
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
    premultiplied = true;
}

bool isPng(const uint8_t* data, size_t size) {
    // The length is tested first because the comparison reads 8 bytes.
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

std::optional<Image> decodePng(const uint8_t* data, size_t size, const std::string& nameForLog) {
    if (!isPng(data, size)) {
        log("image: %s is not a PNG picture", nameForLog.c_str());
        return std::nullopt;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        log("image: cannot read %s: %s", nameForLog.c_str(), png.message);
        return std::nullopt;
    }
    // Set after the header is read, since that step fills in the file's own format. It makes
    // libpng convert every picture to four bytes a pixel, and the buffer size below depends on it.
    png.format = PNG_FORMAT_RGBA;
    // Checked before the buffer is allocated, as a tiny file can declare huge dimensions. At the
    // limit the pixels take 16384 * 16384 * 4 bytes, which is 1 GiB.
    if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384) {
        log("image: %s has an unusable size %ux%u", nameForLog.c_str(), png.width, png.height);
        png_image_free(&png);
        return std::nullopt;
    }
    Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        log("image: cannot decode %s: %s", nameForLog.c_str(), png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

std::optional<Image> decodePngFile(const std::string& path) {
    auto bytes = readWholeFile(path);
    if (!bytes) {
        log("image: cannot open %s", path.c_str());
        return std::nullopt;
    }
    return decodePng(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), path);
}

bool encodePngFile(const Image& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0)
        return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // Written next to the target and renamed, so a reader never sees half a picture.
    std::string temporary = path + ".part";
    // A row stride of 0 means tightly packed rows, so rgba must hold width * height * 4 bytes.
    if (!png_image_write_to_file(&png, temporary.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace engine
