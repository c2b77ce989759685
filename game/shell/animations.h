/*
 * Declares the middle layer of the scene chain, which adds movement, touch gating and scene
 * changes on top of the banner layer. Its methods act on nodes passed in by the caller and keep no
 * record of them, so a running effect is stopped through the node itself.
 */
#pragma once
// Animations: the toolkit of ready-made node animations, the scene-wide touch gate and the scene switch.
#include <string>

#include "bridge/load_banner.h"
#include "engine/core.h"
#include "shell/music.h"

class PixelCollision;

class Animations : public loadBanner {
  public:
    Animations();

    // --- touch gate (the stored "touchState")
    void enableSceneTouch();
    void disableSceneTouch();
    // Only reports the flag; code that handles touches has to ask for it.
    bool isSceneTouchEnable();

    // --- scene switch: a 0.5 s fade
    void runScene(engine::Scene* scene);
    void runWithInterScene(engine::Scene* scene);

    // --- toolkit
    void scaleUpDown(engine::Node* node, float t, float s1, float s2);
    void shakeNodeEase(engine::Node* node, float dx, float dy, float t);
    void shakeNode(engine::Node* node, float dx, float dy, float t);
    void shakeNodeRandom(engine::Node* node, float dx, float dy, float t);
    void reSetNode(engine::Node* node);
    void eyeBlink(engine::Node* node, float t);
    void removeNodeFromScreen(engine::Node* node, float t);
    bool checkCollosion(engine::Node* a, engine::Node* b);
    int getQuardent(engine::Vec2 p, engine::Vec2 q);
    void iMover(float k, engine::Node* node, engine::Vec2 a, engine::Vec2 b);
    // Works on the sprite's pixels, unlike checkCollosion, which compares bounding boxes.
    bool isPixelTransparentAtLocation(engine::Vec2 p, engine::Sprite* sprite);
    // The result is in the space of the sprite's parent; convert it before using it elsewhere.
    engine::Vec2 randomPoint(engine::Sprite* sprite);
    float getAngle(engine::Vec2 p);
    engine::Rect getChildRect(engine::Node* parent, engine::Node* child);
    void randomSparkle(engine::Sprite* sprite);
    void randomSparkleOnSprite(engine::Sprite* sparkle, engine::Sprite* target);
    void playRandomExpression(engine::Node* layer);
    // delay is the time per frame in seconds, loops the number of full runs.
    void playAnimation(engine::Node* node, int count, const char* prefix, float delay, unsigned loops,
                       bool reverse);
    void initGLProgram(engine::Node* node);
    void makeNodeBlur(engine::Node* node, float radius);
    void changeTexture(engine::Sprite* sprite, const std::string& file);

  protected:
    Music animationsMusic_;  // used only by playRandomExpression
    // The instance from PixelCollision::getInstance, set in the constructor and not deleted by
    // this class.
    PixelCollision* pixelCollision_ = nullptr;
};
