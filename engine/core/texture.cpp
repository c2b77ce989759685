/*
 * Turns decoded images into premultiplied textures and shares them through a cache keyed by full
 * path. A load resolves the name, looks for that path, and decodes the file only on a miss;
 * failures are not stored, so the next request tries again. The content scale factor is shared by
 * the whole program and read on each size query, so changing it changes the point size of existing
 * textures too.
 */
#include "engine/core/texture.h"

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace engine {
namespace {
// Returned by reference so that setGpuDeleter replaces the very function the destructor calls.
std::function<void(unsigned)>& gpuDeleter() {
    static std::function<void(unsigned)> deleter;
    return deleter;
}
float scaleFactor = 1.0f;
}  // namespace

float contentScaleFactor() {
    return scaleFactor;
}
void setContentScaleFactor(float factor) {
    // contentSize divides by this factor, so zero and negative values fall back to 1.
    scaleFactor = factor > 0 ? factor : 1.0f;
}

Texture2D* Texture2D::createWithImage(Image image, std::string name) {
    if (image.width <= 0 || image.height <= 0)
        return nullptr;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return nullptr;
    image.premultiply();
    texture->image_ = std::move(image);
    texture->name_ = std::move(name);
    texture->autorelease();
    return texture;
}

Texture2D::~Texture2D() {
    // A handle of 0 means nothing was uploaded, so there is nothing to delete.
    if (gpuHandle && gpuDeleter())
        gpuDeleter()(gpuHandle);
}

void Texture2D::setGpuDeleter(std::function<void(unsigned)> deleter) {
    gpuDeleter() = std::move(deleter);
}

Size Texture2D::contentSize() const {
    Size px = pixelSize();
    // A picture 200 pixels wide at factor 2 measures 100 points.
    return {px.width / contentScaleFactor(), px.height / contentScaleFactor()};
}

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

Texture2D* TextureCache::find(const std::string& name) const {
    auto it = textures_.find(Files::instance().fullPath(name));
    return it == textures_.end() ? nullptr : it->second.get();
}

Texture2D* TextureCache::addImage(const std::string& name) {
    std::string path = Files::instance().fullPath(name);
    if (path.empty()) {
        log("texture: %s not found", name.c_str());
        return nullptr;
    }
    // A hit returns before any decoding, so a rewritten file is read again only once its entry is
    // gone.
    if (auto it = textures_.find(path); it != textures_.end())
        return it->second.get();
    auto image = decodePngFile(path);
    if (!image)
        return nullptr;
    Texture2D* texture = Texture2D::createWithImage(std::move(*image), name);
    if (!texture)
        return nullptr;
    // The map takes its own reference, which keeps the texture alive after the release pool lets
    // go.
    textures_[path] = texture;
    return texture;
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 is the cache's own reference; a texture still in the release pool is kept
        // as well.
        if (it->second->referenceCount() == 1 && !ReleasePool::instance().contains(it->second.get()))
            it = textures_.erase(it);
        else
            ++it;
    }
}

}  // namespace engine
