// The audio engine's main-thread costs: a play-and-stop of an effect (the game plays one on nearly every
// touch), and reading a long MP3's length from its frame headers (once per file, on its first play).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio.h"
#include "engine/audio/sound_length.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace {

// MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417-byte silent frames of 1152 samples.
std::vector<unsigned char> silentMp3(double seconds) {
    const unsigned char header[4] = {0xFF, 0xFB, 0x90, 0xC0};
    std::vector<unsigned char> bytes;
    for (int i = 0; i < static_cast<int>(seconds * 44100 / 1152); ++i) {
        bytes.insert(bytes.end(), header, header + 4);
        bytes.resize(bytes.size() + 413, 0);
    }
    return bytes;
}

void BM_PlayAndStopEffect(benchmark::State& state) {
    auto root = std::filesystem::temp_directory_path() / "lullaby-bench-audio";
    std::filesystem::create_directories(root / "sounds");
    auto bytes = silentMp3(1.5);
    std::ofstream(root / "sounds/selection.mp3", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    engine::Files::instance().setDefaultRoots({root.string()});
    engine::setLogToStderr(false);
    auto& audio = engine::Audio::instance();
    audio.reset();
    audio.initialise(false);
    for (auto _ : state) {
        unsigned id = audio.playEffect("sounds/selection.mp3");
        audio.stopEffect(id);
        benchmark::DoNotOptimize(id);
    }
    audio.reset();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_PlayAndStopEffect);

void BM_Mp3LengthFromHeaders(benchmark::State& state) {
    auto bytes = silentMp3(static_cast<double>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::audio::soundLength(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Mp3LengthFromHeaders)->Arg(3)->Arg(180);

}  // namespace
