#pragma once
// The standard layer factory and the scene wrapper every scene class uses.
#include <new>
#include <utility>

#include "engine/core.h"

// The standard layer factory: allocate without throwing, construct, run the build step with the given
// arguments; on failure nothing is returned, otherwise the layer goes to the release pool.
template <class T, class... Args>
T* createLayer(Args&&... args) {
    T* layer = new (std::nothrow) T();
    if (!layer)
        return nullptr;
    if (!layer->init(std::forward<Args>(args)...)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// A new plain scene holding one new layer of class T; null when the layer cannot be built.
template <class T>
engine::Scene* createSceneWith() {
    engine::Scene* scene = engine::Scene::create();
    T* layer = createLayer<T>();
    if (!scene || !layer)
        return nullptr;
    scene->addChild(layer);
    return scene;
}
