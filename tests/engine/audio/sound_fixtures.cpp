/*
 * Builds sound files byte by byte in memory, so tests need no binary assets and know the exact
 * length of each sound. Small helpers append little-endian numbers and text to a growing buffer,
 * and the format builders put headers, frames or pages together from them. Fields that are
 * big-endian, as in MP3 tags, are written by hand. The result is a plain byte buffer that a test
 * can cut or alter before using it or writing it to disk.
 */
#include "sound_fixtures.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace audio_fixtures {
namespace {

// Low byte first, as WAV and Ogg need: 0x1234 is stored as 34 12. Higher bits are dropped.
void put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void putText(Bytes& b, const char* text) {
    b.insert(b.end(), text, text + std::strlen(text));
}

// Ogg's checksum takes the high bit first, starts at 0 and has no final inversion, so the common
// zlib CRC-32 would give a different value.
uint32_t oggCrc(const Bytes& page) {
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// frameBytes counts the 4 header bytes, so it must be at least 4 or the subtraction goes wrong.
Bytes frames(const unsigned char header[4], size_t frameBytes, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        out.insert(out.end(), header, header + 4);
        out.resize(out.size() + frameBytes - 4, 0);  // zero side info and data: silence
    }
    return out;
}

}  // namespace

Bytes wav(int sampleRate, int channels, double seconds) {
    auto count = static_cast<uint32_t>(std::lround(sampleRate * seconds));
    // Two bytes per sample and channel: 0.5 s of mono at 8000 Hz is 4000 samples and 8000 bytes.
    uint32_t dataBytes = count * channels * 2;
    Bytes b;
    putText(b, "RIFF");
    // The size leaves out the first 8 bytes of the 44-byte header, hence 36 plus the data.
    put32(b, 36 + dataBytes);
    putText(b, "WAVEfmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, channels);
    put32(b, sampleRate);
    put32(b, sampleRate * channels * 2);
    put16(b, channels * 2);
    put16(b, 16);
    putText(b, "data");
    put32(b, dataBytes);
    for (uint32_t i = 0; i < count; ++i) {
        auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / sampleRate));
        for (int c = 0; c < channels; ++c)
            put16(b, static_cast<uint16_t>(sample));
    }
    return b;
}

Bytes mp3(const Mp3Options& options) {
    static const unsigned char kHeader[4] = {0xFF, 0xFB, 0x90, 0xC0};
    // The division gives 417.96 and is rounded down, as for a frame without the padding bit.
    constexpr size_t kFrameBytes = 417;  // 144 * 128000 / 44100
    Bytes out;
    if (options.id3v2) {
        // "ID3" v2.3, no flags, a 16-byte body (syncsafe size) holding one text frame.
        const unsigned char tag[] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 16};
        out.insert(out.end(), tag, tag + sizeof tag);
        putText(out, "TIT2");
        put32(out, 0x06000000);  // big-endian 6
        // Two flag bytes, a text encoding byte and five letters. With the 8-byte frame header this
        // fills the 16 bytes the tag declares.
        out.insert(out.end(), {0, 0, 0, 'L', 'u', 'l', 'l', 'a'});
    }
    if (options.xingFrames >= 0) {
        Bytes info = frames(kHeader, kFrameBytes, 1);
        size_t at = 4 + 17;  // after the mono side info
        std::memcpy(info.data() + at, "Info", 4);
        // The flags are a big-endian 32-bit number, so bit 0 sits in the last of its four bytes.
        // The frame count follows in the same byte order.
        info[at + 7] = 1;  // flags: frame count present
        uint32_t n = static_cast<uint32_t>(options.xingFrames);
        info[at + 8] = n >> 24;
        info[at + 9] = (n >> 16) & 0xFF;
        info[at + 10] = (n >> 8) & 0xFF;
        info[at + 11] = n & 0xFF;
        out.insert(out.end(), info.begin(), info.end());
    }
    Bytes audio = frames(kHeader, kFrameBytes, options.frames);
    out.insert(out.end(), audio.begin(), audio.end());
    if (options.id3v1) {
        putText(out, "TAG");
        out.resize(out.size() + 125, ' ');
    }
    // Cutting more than there is leaves an empty buffer instead of wrapping the size around.
    out.resize(out.size() - std::min(options.cutLast, out.size()));
    return out;
}

Bytes mp3Mpeg2(int count) {
    static const unsigned char kHeader[4] = {0xFF, 0xF3, 0x80,
                                             0x00};  // MPEG-2, layer III, 64 kbit/s, 22.05 kHz
    return frames(kHeader, 72 * 64000 / 22050, count);
}

Bytes oggPages(const std::vector<OggPageSpec>& pages, uint32_t serial) {
    Bytes out;
    uint32_t sequence = 0;
    for (const OggPageSpec& spec : pages) {
        Bytes page;
        putText(page, "OggS");
        page.push_back(0);                            // version
        page.push_back(sequence == 0 ? 0x02 : 0x00);  // first page of the stream
        // The 64-bit granule position goes out low half first, which keeps it little-endian.
        put32(page, static_cast<uint32_t>(spec.granule));
        put32(page, static_cast<uint32_t>(spec.granule >> 32));
        put32(page, serial);
        put32(page, sequence++);
        put32(page, 0);  // checksum, filled in below
        size_t left = spec.body.size();
        Bytes lacing;
        // A piece below 255 marks the end of the packet, so 300 bytes give 255, 45, while exactly
        // 255 give 255, 0 and an empty body gives 0. The count must fit in one byte, which limits
        // a body to 65024 bytes.
        do {
            size_t piece = std::min<size_t>(left, 255);
            lacing.push_back(static_cast<unsigned char>(piece));
            left -= piece;
            if (piece < 255)
                break;
        } while (true);
        page.push_back(static_cast<unsigned char>(lacing.size()));
        page.insert(page.end(), lacing.begin(), lacing.end());
        page.insert(page.end(), spec.body.begin(), spec.body.end());
        // The checksum covers the whole page with its own field still zero, so it is computed last
        // and then stored at bytes 22 to 25.
        uint32_t crc = oggCrc(page);
        for (int i = 0; i < 4; ++i)
            page[22 + i] = (crc >> (8 * i)) & 0xFF;
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

Bytes vorbisIdHeader(uint32_t sampleRate, int channels) {
    Bytes b{0x01};
    putText(b, "vorbis");
    put32(b, 0);  // version
    b.push_back(static_cast<unsigned char>(channels));
    put32(b, sampleRate);
    // The maximum, nominal and minimum bit rates; 0 leaves a bound unset.
    put32(b, 0);
    put32(b, 128000);
    put32(b, 0);
    b.push_back(0xB8);  // block sizes 256 and 2048
    b.push_back(1);     // framing
    return b;
}

Bytes opusHead(uint16_t preSkip) {
    Bytes b;
    putText(b, "OpusHead");
    b.push_back(1);  // version
    b.push_back(2);  // channels
    put16(b, preSkip);
    put32(b, 48000);
    put16(b, 0);
    b.push_back(0);
    return b;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // A stream does not create folders, so names such as "sounds/loop.wav" need theirs made first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace audio_fixtures
