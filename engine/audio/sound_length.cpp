/*
 * Measures how long a sound lasts by walking the structure of its bytes. soundLength picks a
 * reader from the leading bytes, with MPEG as the fallback. The WAV reader divides data size by
 * byte rate, the Ogg reader takes the last sample position, and the MPEG reader uses a stored
 * frame count or adds up the frames. The little- and big-endian helpers do not check bounds, so
 * their callers make sure the bytes exist first. Nothing is kept between calls.
 */
#include "engine/audio/sound_length.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace engine::audio {
namespace {

using Bytes = std::span<const unsigned char>;

bool startsWith(Bytes bytes, size_t at, const char* text) {
    size_t n = std::strlen(text);
    // Text that would run past the end is simply no match, so callers can probe near the end of
    // the data.
    return at + n <= bytes.size() && std::memcmp(bytes.data() + at, text, n) == 0;
}

uint32_t le32(Bytes b, size_t at) {
    // Each byte is widened to unsigned before shifting; as a plain int, a byte of 0x80 or more
    // shifted by 24 would reach the sign bit.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(Bytes b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}
uint64_t le64(Bytes b, size_t at) {
    return uint64_t(le32(b, at)) | uint64_t(le32(b, at + 4)) << 32;
}
uint32_t be32(Bytes b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

// --- MPEG audio frames

struct FrameHeader {
    int version = 1;  // 1, 2, or 25 for MPEG 2.5
    int layer = 3;
    int sampleRate = 0;
    bool mono = false;
    // Counts the header too, so adding it to a frame's offset gives the next frame.
    size_t frameBytes = 0;
    int samples = 0;
    bool sameStream(const FrameHeader& o) const {
        // Bitrate is left out because it may change from frame to frame within one stream.
        return version == o.version && layer == o.layer && sampleRate == o.sampleRate;
    }
};

std::optional<FrameHeader> frameHeaderAt(Bytes b, size_t at) {
    if (at + 4 > b.size() || b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0)
        return std::nullopt;
    // Both tables are indexed by two-bit header fields, and a 0 entry marks a reserved value that
    // is rejected below.
    static constexpr std::array<int, 4> kVersions{25, 0, 2, 1};
    static constexpr std::array<int, 4> kLayers{0, 3, 2, 1};
    FrameHeader h;
    h.version = kVersions[(b[at + 1] >> 3) & 3];
    h.layer = kLayers[(b[at + 1] >> 1) & 3];
    int bitrateIndex = b[at + 2] >> 4;
    int rateIndex = (b[at + 2] >> 2) & 3;
    bool padding = (b[at + 2] >> 1) & 1;
    h.mono = (b[at + 3] >> 6) == 3;
    // Free-format streams (index 0) carry no frame size in the header: not measured.
    if (h.version == 0 || h.layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return std::nullopt;
    }
    static constexpr int kKbps[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2/2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2/2.5 layer II, III
    };
    static constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    bool mpeg1 = h.version == 1;
    int table = mpeg1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
    long bitrate = kKbps[table][bitrateIndex] * 1000L;
    h.sampleRate = kRates[mpeg1 ? 0 : (h.version == 2 ? 1 : 2)][rateIndex];
    if (h.layer == 1) {
        h.samples = 384;
        h.frameBytes = size_t((12 * bitrate / h.sampleRate + padding) * 4);
    } else {
        bool half = h.layer == 3 && !mpeg1;
        h.samples = half ? 576 : 1152;
        // The division rounds down: layer III at 128 kbps and 44100 Hz gives 417 bytes, or 418
        // with padding.
        h.frameBytes = size_t((half ? 72 : 144) * bitrate / h.sampleRate + padding);
    }
    return h;
}

// ID3v2 tags before the first frame: "ID3", version, flags, a 28-bit size, an optional footer.
size_t skipId3v2(Bytes b) {
    size_t at = 0;
    while (startsWith(b, at, "ID3") && at + 10 <= b.size()) {
        // Only seven bits of each size byte count: 00 00 02 01 means 2 * 128 + 1 = 257.
        size_t size = size_t(b[at + 6] & 0x7F) << 21 | size_t(b[at + 7] & 0x7F) << 14 |
                      size_t(b[at + 8] & 0x7F) << 7 | size_t(b[at + 9] & 0x7F);
        bool footer = b[at + 5] & 0x10;
        // The loop skips several tags in a row. A damaged size can push the result past the end,
        // which the search loop in mpegLength tolerates.
        at += 10 + size + (footer ? 10 : 0);
    }
    return at;
}

// The frame count in a Xing/Info or VBRI header inside the first layer III frame, if there is one.
std::optional<uint32_t> vbrFrameCount(Bytes b, size_t frame, const FrameHeader& h) {
    if (h.layer != 3)
        return std::nullopt;
    size_t sideInfo = h.version == 1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    // The header follows the side information, whose size depends on version and channel mode: 36
    // bytes into an MPEG 1 stereo frame.
    size_t xing = frame + 4 + sideInfo;
    if ((startsWith(b, xing, "Xing") || startsWith(b, xing, "Info")) && xing + 12 <= b.size()) {
        // The low flag bit says whether a frame count is stored; without it, the next field holds
        // something else.
        if (be32(b, xing + 4) & 1)
            return be32(b, xing + 8);
        return std::nullopt;
    }
    size_t vbri = frame + 36;
    if (startsWith(b, vbri, "VBRI") && vbri + 18 <= b.size())
        return be32(b, vbri + 14);
    return std::nullopt;
}

// --- Ogg pages

struct OggPage {
    uint64_t granule = 0;
    uint32_t serial = 0;
    size_t bodyAt = 0;
    size_t bodyBytes = 0;
    size_t totalBytes = 0;
};

std::optional<OggPage> oggPageAt(Bytes b, size_t at) {
    if (!startsWith(b, at, "OggS") || at + 27 > b.size() || b[at + 4] != 0)
        return std::nullopt;
    size_t segments = b[at + 26];
    if (at + 27 + segments > b.size())
        return std::nullopt;
    OggPage page;
    page.granule = le64(b, at + 6);
    page.serial = le32(b, at + 14);
    // The body size is the sum of the segment table: entries 255, 255 and 10 make 520 bytes.
    for (size_t i = 0; i < segments; ++i)
        page.bodyBytes += b[at + 27 + i];
    page.bodyAt = at + 27 + segments;
    page.totalBytes = 27 + segments + page.bodyBytes;
    if (at + page.totalBytes > b.size())
        return std::nullopt;  // a cut-off last page does not count
    return page;
}

}  // namespace

std::optional<double> wavLength(Bytes b) {
    if (!startsWith(b, 0, "RIFF") || !startsWith(b, 8, "WAVE"))
        return std::nullopt;
    std::optional<double> bytesPerSecond;
    std::optional<size_t> dataBytes;
    size_t at = 12;
    // The two chunks may come in either order, and unknown ones are stepped over.
    while (at + 8 <= b.size() && !(bytesPerSecond && dataBytes)) {
        uint64_t size = le32(b, at + 4);
        size_t body = at + 8;
        if (startsWith(b, at, "fmt ") && body + 16 <= b.size()) {
            uint32_t rate = le32(b, body + 4);
            uint32_t byteRate = le32(b, body + 8);
            uint16_t blockAlign = le16(b, body + 12);
            // A header with no byte rate falls back to sample rate times block size.
            double perSecond = byteRate ? double(byteRate) : double(rate) * blockAlign;
            if (perSecond <= 0)
                return std::nullopt;
            bytesPerSecond = perSecond;
        } else if (startsWith(b, at, "data")) {
            // A truncated file, or a streamed one with an unknown size, holds what is there.
            dataBytes = size_t(std::min<uint64_t>(size, b.size() - body));
        }
        // Chunks are padded to even length, so a body of 5 bytes at 20 leads to 26. The 64-bit sum
        // cannot wrap on a huge size, and the cap ends the loop.
        at = size_t(std::min<uint64_t>(b.size(), body + size + (size & 1)));
    }
    if (!bytesPerSecond || !dataBytes)
        return std::nullopt;
    return double(*dataBytes) / *bytesPerSecond;
}

std::optional<double> oggLength(Bytes b) {
    auto first = oggPageAt(b, 0);
    if (!first)
        return std::nullopt;
    Bytes packet = b.subspan(first->bodyAt, first->bodyBytes);
    double rate = 0;
    uint64_t preSkip = 0;
    if (startsWith(packet, 0, "\x01vorbis") && packet.size() >= 16) {
        rate = le32(packet, 12);
    } else if (startsWith(packet, 0, "OpusHead") && packet.size() >= 12) {
        rate = 48000;  // Opus granules always count 48 kHz samples
        preSkip = le16(packet, 10);
    }
    if (rate <= 0)
        return std::nullopt;
    std::optional<uint64_t> lastGranule;
    for (size_t at = 0; at < b.size();) {
        auto page = oggPageAt(b, at);
        if (!page)
            break;
        // -1 marks a page on which no packet ends.
        if (page->serial == first->serial && page->granule != ~uint64_t(0))
            lastGranule = page->granule;
        at += page->totalBytes;
    }
    if (!lastGranule)
        return std::nullopt;
    // The comparison keeps the unsigned subtraction from wrapping. An Opus position of 96312 with
    // a pre-skip of 312 leaves 96000 samples, or 2 seconds.
    uint64_t samples = *lastGranule > preSkip ? *lastGranule - preSkip : 0;
    return double(samples) / rate;
}

std::optional<double> mpegLength(Bytes b) {
    size_t start = skipId3v2(b);
    // Find the first frame whose successor is also a frame of the same stream (or which ends the file), so a
    // stray 0xFF in junk before the audio is not taken for a frame.
    constexpr size_t kSearchLimit = 64 * 1024;
    std::optional<FrameHeader> first;
    // Declared outside the loop because the frame count and the summing below start from the frame
    // found here.
    size_t at = start;
    for (; at < b.size() && at < start + kSearchLimit; ++at) {
        auto h = frameHeaderAt(b, at);
        if (!h)
            continue;
        size_t next = at + h->frameBytes;
        auto following = frameHeaderAt(b, next);
        if (next == b.size() || (following && following->sameStream(*h))) {
            first = h;
            break;
        }
    }
    if (!first)
        return std::nullopt;
    // A stored count of zero is ignored and the frames are counted instead. A count of 1000 at
    // 1152 samples and 44100 Hz gives about 26.1 seconds.
    if (auto frames = vbrFrameCount(b, at, *first); frames && *frames > 0) {
        return double(*frames) * first->samples / first->sampleRate;
    }
    uint64_t samples = 0;
    while (auto h = frameHeaderAt(b, at)) {
        // Tags at the end ("TAG", "APETAGEX") or junk end the stream; a cut-off frame does not count.
        if (!h->sameStream(*first) || at + h->frameBytes > b.size())
            break;
        samples += h->samples;
        at += h->frameBytes;
    }
    return double(samples) / first->sampleRate;
}

std::optional<double> soundLength(Bytes bytes) {
    // The choice is final: a RIFF or Ogg file that its reader rejects is not tried as MPEG.
    if (startsWith(bytes, 0, "RIFF"))
        return wavLength(bytes);
    if (startsWith(bytes, 0, "OggS"))
        return oggLength(bytes);
    return mpegLength(bytes);
}

}  // namespace engine::audio
