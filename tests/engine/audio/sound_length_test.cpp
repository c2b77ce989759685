// Lengths read from headers decide when a one-shot sound ends, so they must be right for every format the
// game ships and must not be fooled by tags, truncation or junk.
#include "engine/audio/sound_length.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sound_fixtures.h"

namespace {
using namespace audio_fixtures;
using engine::audio::soundLength;

constexpr double kMp3Frame = 1152.0 / 44100;

struct LengthCase {
    const char* name;
    Bytes bytes;
    std::optional<double> seconds;
};

Bytes cut(Bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
}

Bytes wavWithDataSize(uint32_t claimed) {
    Bytes b = wav(8000, 1, 0.25);
    for (int i = 0; i < 4; ++i)
        b[40 + i] = (claimed >> (8 * i)) & 0xFF;
    return b;
}

Bytes wavWithoutFmt() {
    Bytes b = wav(8000, 1, 0.25);
    b[12] = 'j';  // "fmt " becomes "jmt ": an unknown chunk
    return b;
}

std::vector<LengthCase> cases() {
    Bytes vorbis = vorbisIdHeader(44100, 2);
    return {
        {"wav mono 8 kHz", wav(8000, 1, 1.0), 1.0},
        {"wav stereo 44.1 kHz", wav(44100, 2, 0.5), 0.5},
        {"wav data cut short", cut(wav(8000, 1, 1.0), 8000), 0.5},
        {"wav streamed data size", wavWithDataSize(0xFFFFFFFF), 0.25},
        {"wav without fmt", wavWithoutFmt(), std::nullopt},
        {"mp3 plain frames", mp3({.frames = 40}), 40 * kMp3Frame},
        {"mp3 with ID3v2 and ID3v1", mp3({.frames = 40, .id3v2 = true, .id3v1 = true}), 40 * kMp3Frame},
        {"mp3 last frame cut off", mp3({.frames = 40, .cutLast = 100}), 39 * kMp3Frame},
        {"mp3 Info frame count", mp3({.frames = 10, .xingFrames = 250}), 250 * kMp3Frame},
        {"mp3 mpeg-2 layer III", mp3Mpeg2(100), 100 * 576.0 / 22050},
        {"ogg vorbis", oggPages({{0, vorbis}, {~uint64_t(0), Bytes(300, 1)}, {88200, Bytes(40, 2)}}), 2.0},
        {"ogg opus with pre-skip", oggPages({{0, opusHead(312)}, {48000 + 312, Bytes(50, 3)}}), 1.0},
        {"ogg last page cut off",
         cut(oggPages({{0, vorbis}, {44100, Bytes(100, 1)}, {88200, Bytes(100, 2)}}), 10), 1.0},
        {"ogg unknown codec", oggPages({{0, Bytes(30, 'x')}, {1000, Bytes(10, 1)}}), std::nullopt},
        {"text file", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, std::nullopt},
        {"empty file", Bytes{}, std::nullopt},
        {"random sync bytes", Bytes{0xFF, 0xFB, 0x90, 0xC0, 0x00, 0xFF, 0xE0, 0x12}, std::nullopt},
    };
}

TEST(SoundLength, ReadsEachFormatFromItsHeaders) {
    for (const LengthCase& c : cases()) {
        SCOPED_TRACE(c.name);
        auto seconds = soundLength(c.bytes);
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value());
        if (seconds) {
            EXPECT_NEAR(*seconds, *c.seconds, 1e-9);
        }
    }
}

TEST(SoundLength, ToleratesEveryTruncationOfAFile) {
    // A file cut at any byte must give a length no longer than the whole, or none, and never crash.
    for (const Bytes& whole : {wav(8000, 1, 0.1), mp3({.frames = 5, .id3v2 = true}),
                               oggPages({{0, vorbisIdHeader(8000, 1)}, {800, Bytes(20, 1)}})}) {
        double full = soundLength(whole).value();
        for (size_t n = 0; n < whole.size(); ++n) {
            Bytes part(whole.begin(), whole.begin() + static_cast<long>(n));
            if (auto seconds = soundLength(part)) {
                EXPECT_LE(*seconds, full + 1e-9) << "cut at " << n;
            }
        }
    }
}

TEST(SoundLength, SurvivesCorruptHeaders) {
    // Every header byte of each format set to 0x00, 0xFF and 0x7F: an answer or none, never a crash or a
    // negative or endless length (the sanitizer build reads past no buffer).
    Bytes vorbis = vorbisIdHeader(44100, 2);
    for (const Bytes& whole : {wav(8000, 1, 0.1), mp3({.frames = 3, .id3v2 = true, .xingFrames = 3}),
                               oggPages({{0, vorbis}, {4410, Bytes(20, 1)}})}) {
        for (size_t at = 0; at < std::min<size_t>(whole.size(), 96); ++at) {
            for (unsigned char value : {0x00, 0xFF, 0x7F}) {
                Bytes broken = whole;
                broken[at] = value;
                if (auto seconds = soundLength(broken)) {
                    EXPECT_TRUE(std::isfinite(*seconds) && *seconds >= 0) << at << " " << int(value);
                }
            }
        }
    }
}

}  // namespace
