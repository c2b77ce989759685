#pragma once
// Small sound files made in code for the audio tests: real PCM WAV files, MPEG-1 layer III streams of
// silent frames (which real decoders play as silence), and Ogg pages carrying a codec header and granule
// positions (enough for a length reader, not for a decoder).
#include <cstdint>
#include <string>
#include <vector>

namespace audio_fixtures {

using Bytes = std::vector<unsigned char>;

// 16-bit PCM with a 440 Hz tone.
Bytes wav(int sampleRate, int channels, double seconds);

struct Mp3Options {
    int frames = 40;
    bool id3v2 = false;   // a tag before the first frame
    bool id3v1 = false;   // "TAG" and 125 bytes after the last frame
    int xingFrames = -1;  // >= 0: the first frame is an Info frame claiming this many frames
    size_t cutLast = 0;   // bytes cut off the end
};
// MPEG-1 layer III, 128 kbit/s, 44.1 kHz, mono: 417-byte frames of 1152 samples.
Bytes mp3(const Mp3Options& options = {});
// MPEG-2 layer III, 64 kbit/s, 22.05 kHz, stereo: 208-byte frames of 576 samples.
Bytes mp3Mpeg2(int frames);

struct OggPageSpec {
    uint64_t granule;
    Bytes body;
};
Bytes oggPages(const std::vector<OggPageSpec>& pages, uint32_t serial = 7);
Bytes vorbisIdHeader(uint32_t sampleRate, int channels);
Bytes opusHead(uint16_t preSkip);

void writeFile(const std::string& path, const Bytes& bytes);

}  // namespace audio_fixtures
