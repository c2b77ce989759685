#pragma once
// What the title screen and the chooser set up alike: their input listeners and the black strip above the
// design area.
#include "engine/core.h"
#include "engine/input.h"

// Switches the accelerometer on with the layer's (ignored) acceleration handler, then registers a
// swallowing one-by-one touch listener bound to the layer's four touch handlers, both at the layer's
// scene-graph priority. The dispatcher keeps the listeners; the touch listener is returned for the layer
// to store.
template <class SceneLayer>
engine::EventListenerTouchOneByOne* registerSceneInput(SceneLayer* layer) {
    engine::EventDispatcher& dispatcher = engine::EventDispatcher::instance();
    engine::Device::setAccelerometerEnabled(true);
    dispatcher.addEventListenerWithSceneGraphPriority(
        engine::EventListenerAcceleration::create(
            [layer](engine::Acceleration* a, engine::Event* e) { layer->onAcceleration(a, e); }),
        layer);
    auto* touches = engine::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [layer](engine::Touch* t, engine::Event* e) { return layer->onTouchBegan(t, e); };
    touches->onTouchMoved = [layer](engine::Touch* t, engine::Event* e) { layer->onTouchMoved(t, e); };
    touches->onTouchEnded = [layer](engine::Touch* t, engine::Event* e) { layer->onTouchEnded(t, e); };
    touches->onTouchCancelled = [layer](engine::Touch* t, engine::Event* e) {
        layer->onTouchCancelled(t, e);
    };
    dispatcher.addEventListenerWithSceneGraphPriority(touches, layer);
    return touches;
}

// "black.png" stretched over the area above the design picture (it shows when the banner shrinks the
// scene), added to the layer at z 20. Null when the picture is missing.
engine::Sprite* addBlackStrip(engine::Node* layer);

// True when the point (in the node's parent's space) lies in the node's bounding box; false for no node.
bool insideBox(const engine::Node* node, engine::Vec2 point);
