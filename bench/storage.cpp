// The settings store's main-thread costs: a set (one committed SQLite transaction; the boot scene makes ten,
// the touch gate one per task), a get (the game reads settings on touches and every frame of some scenes),
// opening a store of the size the game keeps (about thirty keys, two promotion texts of a few KB), and an
// atomic write of a promotion picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/storage.h"

namespace {
namespace fs = std::filesystem;

std::string scratchPath(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("lullaby-bench-storage-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return (dir / name).string();
}

void removeScratch() {
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("lullaby-bench-storage-" + std::to_string(::getpid())), ec);
}

engine::Settings& openedStore() {
    engine::setLogToStderr(false);
    auto& settings = engine::Settings::instance();
    settings.resetForTests();
    settings.open(scratchPath("settings.db"));
    return settings;
}

void BM_SetBool(benchmark::State& state) {
    auto& settings = openedStore();
    bool value = false;
    for (auto _ : state)
        settings.setBoolForKey("touchState", value = !value);
    settings.resetForTests();
    removeScratch();
}
BENCHMARK(BM_SetBool);

void BM_SetPromotionText(benchmark::State& state) {
    auto& settings = openedStore();
    std::string text(static_cast<size_t>(state.range(0)), 'p');
    for (auto _ : state)
        settings.setStringForKey("rulesMetaResponce", text);
    settings.resetForTests();
    removeScratch();
}
BENCHMARK(BM_SetPromotionText)->Arg(4096);

void BM_GetInteger(benchmark::State& state) {
    auto& settings = openedStore();
    settings.setIntegerForKey("cLevel", 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.getIntegerForKey("cLevel", 0));
    settings.resetForTests();
    removeScratch();
}
BENCHMARK(BM_GetInteger);

void BM_OpenGameSizedStore(benchmark::State& state) {
    auto& settings = openedStore();
    for (int i = 0; i < 28; ++i)
        settings.setBoolForKey("flag" + std::to_string(i), i % 2 == 0);
    settings.setStringForKey("rulesMetaResponce", std::string(4096, 'r'));
    settings.setStringForKey("rulesExitMetaResponce", std::string(2048, 'e'));
    settings.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.reopen());
    settings.resetForTests();
    removeScratch();
}
BENCHMARK(BM_OpenGameSizedStore)->Unit(benchmark::kMicrosecond);

void BM_WritePictureAtomically(benchmark::State& state) {
    std::string path = scratchPath("adImage.png");
    std::string picture(static_cast<size_t>(state.range(0)), '\x89');
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::writeFileAtomically(path, picture));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    removeScratch();
}
BENCHMARK(BM_WritePictureAtomically)->Arg(200 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
