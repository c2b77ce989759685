#pragma once
// Pictures in memory: RGBA 8888 rows, bottom row last (as files store them). PNG decode and encode.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0, height = 0;
    bool premultiplied = false;
    std::vector<uint8_t> rgba;  // width * height * 4, top row first

    uint8_t alphaAt(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
    void premultiply();
};

// Decodes a PNG file or memory block; nullopt (and one log line naming the file) when it is not a PNG.
std::optional<Image> decodePngFile(const std::string& path);
std::optional<Image> decodePng(const uint8_t* data, size_t size, const std::string& nameForLog);
bool isPng(const uint8_t* data, size_t size);
// Writes straight (not premultiplied) RGBA as PNG; false on failure.
bool encodePngFile(const Image& image, const std::string& path);

}  // namespace engine
