#pragma once
// Textures and the texture cache.
//
// A Texture2D holds a decoded, premultiplied picture; the render module uploads it to the GPU on first
// draw and keeps its handle here. The cache keeps one reference per loaded file: removing textures drops
// only those references, so a sprite on screen keeps its picture, and a file rewritten since is read again
// on the next load.
#include <functional>
#include <map>
#include <string>

#include "engine/core/geometry.h"
#include "engine/core/image.h"
#include "engine/core/ref.h"

namespace engine {

class Texture2D : public Ref {
  public:
    // A texture made from pixels (no cache entry). Null when the image is empty.
    static Texture2D* createWithImage(Image image, std::string name = {});
    ~Texture2D() override;

    Size pixelSize() const { return {static_cast<float>(image_.width), static_cast<float>(image_.height)}; }
    // Size in points: pixels divided by the content scale factor.
    Size contentSize() const;
    const Image& image() const { return image_; }
    const std::string& name() const { return name_; }

    // The render module's GPU object; 0 until uploaded. The deleter runs when the texture dies.
    unsigned gpuHandle = 0;
    static void setGpuDeleter(std::function<void(unsigned)> deleter);

    Texture2D() = default;

  private:
    Image image_;
    std::string name_;
};

class TextureCache {
  public:
    static TextureCache& instance();
    // Loads (or finds) the picture for an asset name or path. Null, with one log line, when it is missing or
    // not a picture.
    Texture2D* addImage(const std::string& name);
    Texture2D* find(const std::string& name) const;
    void removeAllTextures();
    // Drops the textures that nothing but the cache holds.
    void removeUnusedTextures();
    size_t size() const { return textures_.size(); }

  private:
    std::map<std::string, RefPtr<Texture2D>> textures_;  // by full path
};

// Points to pixels: set by the director from the window size (1 for a 960 x 640 window).
float contentScaleFactor();
void setContentScaleFactor(float factor);

}  // namespace engine
