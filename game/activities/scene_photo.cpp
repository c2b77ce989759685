/*
 * Puts a captured picture into a layer and animates it from a large preview to a small print. The
 * photo is first scaled against the window size, then one action sequence holds it, slides and
 * shrinks it, and finally lowers its z order. The caller gets the sprite back at once, while the
 * sequence has still to play.
 */
#include "activities/scene_photo.h"

namespace {
constexpr float kShownFraction = 0.5f;
constexpr float kShowSeconds = 1.0f;
constexpr float kSlideSeconds = 0.5f;
constexpr float kShrinkSeconds = 1.0f;
// At a vertical factor of 3 the print scale is 0.05, so a photo 1920 points high ends at 96, as
// one 640 high does at factor 1.
constexpr double kPrintScale = 0.15;
constexpr float kSettleSeconds = 0.2f;
}  // namespace

engine::Size photoWindowSize() {
    engine::Director& director = engine::Director::instance();
    engine::Size win = director.getWinSize();
    float factor = director.getContentScaleFactor();
    return {win.width * factor, win.height * factor};
}

engine::Sprite* keepPhotoInScene(engine::Node* layer, const std::string& fullPath) {
    if (!layer)
        return nullptr;
    engine::Sprite* photo = engine::Sprite::create(fullPath);
    if (!photo)
        return nullptr;
    photo->setName(kPhotoNodeName);
    photo->setPosition(kPhotoShownAt);
    layer->addChild(photo, kPhotoShownZ);
    engine::Rect box = photo->getBoundingBox();
    // An empty photo has a zero-sized box; skipping it avoids dividing by zero.
    if (box.size.width > 0 && box.size.height > 0) {
        engine::Size window = photoWindowSize();
        photo->setScale(window.width / box.size.width * kShownFraction,
                        window.height / box.size.height * kShownFraction);
    }
    // The print keeps the same height in design points whatever the window: the photo's height in points
    // is the window's in pixels, so the scale is divided by the view's vertical factor.
    auto printScale = static_cast<float>(kPrintScale / engine::Director::instance().getScaleY());
    engine::WeakRef<engine::Sprite> weakPhoto(photo);
    // The spawn lasts as long as its longer part, so the z order drops 1 + 1 + 0.2 = 2.2 seconds
    // after the start.
    photo->runAction(engine::Sequence::create(
        {engine::DelayTime::create(kShowSeconds),
         engine::Spawn::create(
             {engine::EaseCubicActionIn::create(engine::MoveTo::create(kSlideSeconds, kPhotoLandsAt)),
              engine::ScaleTo::create(kShrinkSeconds, printScale)}),
         engine::DelayTime::create(kSettleSeconds), engine::CallFunc::create([weakPhoto] {
             if (engine::Sprite* landed = weakPhoto.get())
                 landed->setLocalZOrder(kPhotoLandedZ);
         })}));
    return photo;
}
