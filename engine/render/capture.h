#pragma once
// Screen capture: the next frame drawn, written as a PNG picture into the writable directory.
//
//   engine::captureScreen([](bool succeeded, const std::string& fullPath) { ... }, "GalleryImageName.png");
//
// After the next frame has been drawn the frame is read (the whole window, top row first), its colours
// are turned back into straight alpha and the picture is written to Files::writablePath() + fileName. The
// callback always comes, on the main thread through the scheduler (never inside this call): true with the
// full path when the file was written; false when it was not (no GL renderer, a file name that leaves the
// writable directory, a failed write, or the renderer going away first). Each capture taken is traced as
// `capture` {file}.
#include <functional>
#include <string>

namespace engine {

using CaptureCallback = std::function<void(bool succeeded, const std::string& fullPath)>;

void captureScreen(CaptureCallback callback, const std::string& fileName);

}  // namespace engine
