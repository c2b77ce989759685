#pragma once
// Sound lengths read from file headers, without decoding: WAV (RIFF), Ogg Vorbis and Ogg Opus, MPEG audio
// (MP3 and its layer I/II cousins). The silent backend and the effect book need a length to end a one-shot
// sound at the right game time on every machine, whether or not a sound device decodes it.
#include <cstddef>
#include <optional>
#include <span>

namespace engine::audio {

// Seconds of sound in the file's bytes, or nullopt when the format is not one of the above or the headers
// are broken. The format is told by the bytes, not by the file name.
std::optional<double> soundLength(std::span<const unsigned char> bytes);

std::optional<double> wavLength(std::span<const unsigned char> bytes);
std::optional<double> oggLength(std::span<const unsigned char> bytes);
std::optional<double> mpegLength(std::span<const unsigned char> bytes);

}  // namespace engine::audio
