/*
 * Turns a screenshot request into work done after the renderer's next frame: read the pixels, undo
 * premultiplied alpha, write a PNG. captureScreen checks the name and the renderer before it
 * queues that work, and each outcome goes through deliver. The path is fixed at the call, while
 * the renderer is looked up again when the frame is read.
 */
#include "engine/render/capture.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/director.h"
#include "engine/core/files.h"
#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/render/gl_renderer.h"

namespace engine {
namespace {

void deliver(const CaptureCallback& callback, bool succeeded, const std::string& fullPath) {
    // Captured by value, because the task runs after the arguments here are gone.
    Director::instance().getScheduler().performInMainThread([callback, succeeded, fullPath] {
        if (callback)
            callback(succeeded, fullPath);
    });
}

// A plain relative name that stays inside the writable directory.
bool staysInside(const std::string& fileName) {
    if (fileName.empty())
        return false;
    const std::filesystem::path path(fileName);
    // A trailing slash means no file name: "shots/" is refused, "shots/a.png" passes.
    if (path.is_absolute() || !path.has_filename())
        return false;
    // Compares whole path parts, so "a..b.png" passes while "x/../y.png" is refused.
    for (const auto& part : path)
        if (part == "..")
            return false;
    return true;
}

void toStraightAlpha(Image& image) {
    if (!image.premultiplied)
        return;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        // Alpha 0 would divide by zero, and alpha 255 leaves the colours as they are.
        if (a == 0 || a == 255)
            continue;
        // Adding a / 2 rounds to nearest: colour 100 at alpha 128 gives 25564 / 128 = 199. Colour
        // 130 at alpha 128 would give 259, hence the cap at 255.
        for (int c = 0; c < 3; ++c)
            image.rgba[i + c] = static_cast<uint8_t>(std::min(255u, (image.rgba[i + c] * 255u + a / 2) / a));
    }
    image.premultiplied = false;
}

}  // namespace

void captureScreen(CaptureCallback callback, const std::string& fileName) {
    if (!staysInside(fileName)) {
        log("capture: file name \"%s\" is not a name inside the writable directory", fileName.c_str());
        deliver(callback, false, fileName);
        return;
    }
    const std::string fullPath = Files::instance().writablePath() + fileName;
    GLRenderer* renderer = GLRenderer::current();
    if (!renderer) {
        log("capture: no GL renderer; %s not written", fullPath.c_str());
        deliver(callback, false, fullPath);
        return;
    }
    renderer->runAfterFrame([callback, fileName, fullPath](bool frameDrawn) {
        // This must return before GLRenderer::current() is dereferenced below, as there may be no
        // renderer left.
        if (!frameDrawn) {
            log("capture: the renderer went away before the next frame; %s not written", fullPath.c_str());
            deliver(callback, false, fullPath);
            return;
        }
        Image frame = GLRenderer::current()->readFrame();
        toStraightAlpha(frame);
        Trace::emit("capture", {{"file", fileName}});
        const bool written = encodePngFile(frame, fullPath);
        if (!written)
            log("capture: cannot write %s", fullPath.c_str());
        deliver(callback, written, fullPath);
    });
}

}  // namespace engine
