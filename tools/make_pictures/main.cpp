// make_pictures: writes the placeholder pictures of the asset pack from a manifest.
//
//   make_pictures OUT_DIR MANIFEST...
//
// One picture a line: PATH WxH #RRGGBB[AA] SHAPE [LABEL...]
//   SHAPE: rect | roundrect | circle | frame (a hollow border) | dot (a soft round spot, for particles)
//   PATH may hold one range {A..B}; the picture is made for each number, and "{i}" in the label becomes it.
// '#' at the start of a line begins a comment. Labels are drawn in the 5 x 7 font, upper case.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "font5x7.h"

namespace {

// One manifest line in parsed form. For a path with a range it serves as the template that is
// copied for each number.
struct Spec {
    std::string path;
    int width = 0, height = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    std::string shape = "rect";
    std::string label;
};

// Accepts exactly 7 or 9 characters; without the last pair the colour is opaque. "#FF800040" gives
// 255, 128, 0 with alpha 64.
bool parseColour(const std::string& text, Spec& spec) {
    if (text.size() != 7 && text.size() != 9)
        return false;
    if (text[0] != '#')
        return false;
    auto hex = [&](size_t at) { return static_cast<uint8_t>(std::stoi(text.substr(at, 2), nullptr, 16)); };
    spec.r = hex(1), spec.g = hex(3), spec.b = hex(5);
    spec.a = text.size() == 9 ? hex(7) : 255;
    return true;
}

// Overwrites the pixel without blending and ignores points outside the picture, which lets
// drawLabel run over the edge. In a picture 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4
// = 92.
void put(engine::Image& image, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return;
    uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

bool insideShape(const Spec& s, int x, int y, float& softness) {
    softness = 1;
    float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    // Tests the centre of the pixel, which keeps the shapes symmetrical.
    float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    if (s.shape == "circle" || s.shape == "dot") {
        // Distances are scaled by half the width and half the height, so a picture that is not
        // square gets an ellipse. For a dot the softness falls evenly from 1 at the centre to 0 at
        // the rim.
        float dx = (fx - w / 2) / (w / 2), dy = (fy - h / 2) / (h / 2);
        float d = dx * dx + dy * dy;
        if (s.shape == "dot")
            softness = std::clamp(1.0f - std::sqrt(d), 0.0f, 1.0f);
        return d <= 1;
    }
    if (s.shape == "roundrect") {
        float radius = std::min(w, h) / 5;
        // Clamping finds the nearest point of the inner rectangle, and the pixel is inside if it
        // lies within the radius of it. Only the corners come out round, since along a side just
        // one axis differs. A 100 x 50 picture has a radius of 10.
        float cx = std::clamp(fx, radius, w - radius), cy = std::clamp(fy, radius, h - radius);
        return (fx - cx) * (fx - cx) + (fy - cy) * (fy - cy) <= radius * radius;
    }
    if (s.shape == "frame") {
        // The border is a 25th of the shorter side but at least 4 pixels: 200 x 300 gets 8.
        float border = std::max(4.0f, std::min(w, h) / 25);
        return fx < border || fy < border || fx > w - border || fy > h - border;
    }
    // "rect" ends up here, and so does any shape name not matched above.
    return true;
}

void drawLabel(engine::Image& image, const std::string& label, uint8_t r, uint8_t g, uint8_t b) {
    if (label.empty())
        return;
    int n = static_cast<int>(label.size());
    // A letter takes 6 columns, 5 of ink and 1 of gap, and the last gap is dropped from the text
    // width. Four letters on 130 x 100 get min(130 / 26, 100 / 10) = 5, so the text is 115 x 35
    // and starts at (7, 32). The scale never drops below 1, so a label too long for the picture is
    // clipped by put.
    int scale = std::max(1, std::min(image.width / (n * 6 + 2), image.height / 10));
    int textW = n * 6 * scale - scale, textH = 7 * scale;
    int x0 = (image.width - textW) / 2, y0 = (image.height - textH) / 2;
    for (int i = 0; i < n; ++i) {
        const pictures::Glyph* glyph = pictures::findGlyph(label[static_cast<size_t>(i)]);
        // A character without a glyph leaves a blank but keeps its place.
        if (!glyph)
            continue;
        // In a row, bit 0x10 is the leftmost column, and each set bit becomes a block of scale x
        // scale pixels.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph->rows[static_cast<size_t>(row)] & (0x10 >> col))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            put(image, x0 + (i * 6 + col) * scale + dx, y0 + row * scale + dy, r, g, b, 255);
    }
}

bool makePicture(const Spec& s, const std::filesystem::path& out) {
    engine::Image image;
    image.width = s.width;
    image.height = s.height;
    // Starts fully transparent, so whatever the shape leaves out stays see-through.
    image.rgba.assign(static_cast<size_t>(s.width) * s.height * 4, 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            float softness;
            if (!insideShape(s, x, y, softness))
                continue;
            put(image, x, y, s.r, s.g, s.b, static_cast<uint8_t>(s.a * softness));
        }
    // A label in black or white, whichever stands out on the fill.
    int luma = (s.r * 299 + s.g * 587 + s.b * 114) / 1000;
    // The weights add up to 1000, so luma stays within 0 to 255. White gives 255 and dark ink,
    // pure red gives 76 and light ink.
    uint8_t ink = luma > 140 ? 30 : 250;
    if (s.shape != "frame" && s.shape != "dot")
        drawLabel(image, s.label, ink, ink, ink);
    std::filesystem::create_directories(out.parent_path());
    return engine::encodePngFile(image, out.string());
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement is never itself replaced.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Returns 0 or the exit status 1, stopping at the first error; pictures written before it remain.
// `made` is added to and not reset, so it runs on over several manifests.
int makeFromManifest(const char* manifestPath, const std::filesystem::path& outDir, int& made) {
    std::ifstream manifest(manifestPath);
    if (!manifest) {
        std::fprintf(stderr, "make_pictures: cannot read %s\n", manifestPath);
        return 1;
    }
    const char* argv1 = manifestPath;
    std::string line;
    int lineNumber = 0;
    while (std::getline(manifest, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Spec spec;
        std::string size, colour;
        // A line with fewer than four words is passed over, whereas a bad size or colour ends the
        // run.
        if (!(words >> spec.path >> size >> colour >> spec.shape))
            continue;
        char x;
        std::istringstream sizeWords(size);
        if (!(sizeWords >> spec.width >> x >> spec.height) || spec.width <= 0 || spec.height <= 0 ||
            !parseColour(colour, spec)) {
            std::fprintf(stderr, "make_pictures: %s:%d: bad size or colour\n", argv1, lineNumber);
            return 1;
        }
        // The label is the rest of the line, inner spaces included; without one it stays empty.
        std::getline(words >> std::ws, spec.label);
        // With no range both ends stay 0, so the loop below runs once and "{i}" in the label
        // becomes 0. A path such as "star{1..3}.png" gives star1.png, star2.png and star3.png.
        int first = 0, last = 0;
        size_t open = spec.path.find('{'), close = spec.path.find('}');
        bool ranged = open != std::string::npos && close != std::string::npos &&
                      std::sscanf(spec.path.c_str() + open, "{%d..%d}", &first, &last) == 2;
        for (int i = first; i <= last; ++i) {
            Spec one = spec;
            if (ranged)
                one.path = spec.path.substr(0, open) + std::to_string(i) + spec.path.substr(close + 1);
            one.label = replaceAll(spec.label, "{i}", std::to_string(i));
            if (!makePicture(one, outDir / one.path)) {
                std::fprintf(stderr, "make_pictures: cannot write %s\n", one.path.c_str());
                return 1;
            }
            ++made;
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_pictures OUT_DIR MANIFEST...\n");
        return 2;
    }
    std::filesystem::path outDir = argv[1];
    int made = 0;
    // The first manifest that fails ends the program with its status, so the total is printed only
    // when all have succeeded.
    for (int i = 2; i < argc; ++i)
        if (int status = makeFromManifest(argv[i], outDir, made))
            return status;
    std::printf("make_pictures: %d pictures in %s\n", made, outDir.string().c_str());
    return 0;
}
