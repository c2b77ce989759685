#pragma once
// The input module: touches, keys, the accelerometer, physics contacts, and menus of image buttons.
//
//   auto& dispatcher = engine::EventDispatcher::instance();
//   auto* touch = engine::EventListenerTouchOneByOne::create();
//   touch->setSwallowTouches(true);
//   touch->onTouchBegan = [this](engine::Touch* t, engine::Event*) {
//       engine::Vec2 p = convertToNodeSpace(t->getLocation());   // design space -> this layer
//       return homeButton->getBoundingBox().containsPoint(p);     // true claims the touch
//   };
//   touch->onTouchEnded = [this](engine::Touch*, engine::Event*) { ... };  // only for a claimed touch
//   dispatcher.addEventListenerWithSceneGraphPriority(touch, this);
//
//   auto* keys = engine::EventListenerKeyboard::create();
//   keys->onKeyReleased = [this](engine::KeyCode code, engine::Event*) {
//       if (code == engine::KeyCode::BACK) toggleExitDialog();
//   };
//   dispatcher.addEventListenerWithFixedPriority(keys, 3);
//
//   engine::Device::setAccelerometerEnabled(true);
//   dispatcher.addEventListenerWithSceneGraphPriority(
//       engine::EventListenerAcceleration::create([](engine::Acceleration*, engine::Event*) {}), this);
//
//   auto* contacts = engine::EventListenerPhysicsContact::create();
//   contacts->onContactBegin = [](engine::PhysicsContact&) { return false; };  // refuse every contact
//   dispatcher.addEventListenerWithSceneGraphPriority(contacts, this);
//
//   auto* item = engine::MenuItemImage::create("home.png", "home.png", [](engine::Ref* sender) { ... });
//   item->setPosition(84, 220);
//   addChild(engine::Menu::create(item), 5);
//
//   dispatcher.removeAllEventListeners();  // before leaving the scene: nothing reaches it during the fade
//
// The host feeds events: handleTouchBegan/Moved/Ended/Cancelled(id, viewPoint) with window pixels (origin
// top-left), dispatchKeyReleased(KeyCode::BACK) for Escape and Backspace, dispatchAcceleration(sample).
//
// event_dispatcher.h: dispatch order and who hears what (also docs/input.md). event_listener.h: the
// listener kinds. touch.h: touch points in design and view space. event.h: Event, KeyCode, Acceleration.
// device.h: the accelerometer switch. menu.h: Menu, MenuItem, MenuItemImage.
#include "engine/input/device.h"
#include "engine/input/event.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/menu.h"
#include "engine/input/touch.h"
