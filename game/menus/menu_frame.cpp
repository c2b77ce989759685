/*
 * Places a stretched picture above a layer's design area and tests points against a node's box,
 * treating a missing picture or node as nothing.
 */
#include "menus/menu_frame.h"

namespace {
constexpr int kStripZ = 20;
}

engine::Sprite* addBlackStrip(engine::Node* layer) {
    engine::Sprite* strip = engine::Sprite::create("black.png");
    if (!strip)
        return nullptr;
    strip->setAnchorPoint({0, 0});
    strip->setScale(9.8f, 10.0f);
    strip->setPosition(0, 640);
    layer->addChild(strip, kStripZ);
    return strip;
}

bool insideBox(const engine::Node* node, engine::Vec2 point) {
    return node && node->getBoundingBox().containsPoint(point);
}
