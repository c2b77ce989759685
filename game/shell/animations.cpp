/*
 * Gives scene layers their ready-made node movements, sparkles, expression sounds, frame
 * animations, blur and scene fades. A typical effect returns at once for a null node, then hands
 * the node an action that the engine plays over the coming frames. The two sparkles start their
 * own next round from a callback at the end of the last one. randomSparkleOnSprite gets its
 * landing place from randomPoint, which tests single pixels through isPixelTransparentAtLocation.
 * The touch gate lives in the stored settings, so all Animations objects read and write the same
 * flag.
 */
#include "shell/animations.h"

#include <cmath>

#include "collision/pixel_collision.h"
#include "engine/render.h"
#include "engine/storage.h"

namespace {
constexpr float kSceneFade = 0.5f;
constexpr int kRandomPointTries = 100;
constexpr const char* kBlurShader = "Shaders/Blur.fsh";
engine::Settings& store() {
    return engine::Settings::instance();
}
}  // namespace

// --- Animations

Animations::Animations() {
    // Building a new object opens the gate again, so a gate closed by an earlier layer does not
    // carry over to one built later.
    store().setBoolForKey("touchState", true);
    pixelCollision_ = PixelCollision::getInstance();
}

void Animations::enableSceneTouch() {
    store().setBoolForKey("touchState", true);
}

void Animations::disableSceneTouch() {
    store().setBoolForKey("touchState", false);
}

bool Animations::isSceneTouchEnable() {
    // With nothing stored yet the gate counts as open.
    return store().getBoolForKey("touchState", true);
}

void Animations::runScene(engine::Scene* scene) {
    engine::Director::instance().replaceScene(scene, kSceneFade);
}

void Animations::runWithInterScene(engine::Scene* scene) {
    runScene(scene);
}

// One cycle lasts 4t: wait, scale to s1, wait, scale to s2. The bounce easing wraps the whole
// sequence, so it bends the waits as well as the scaling. It repeats until the node's actions are
// stopped, for example by reSetNode.
void Animations::scaleUpDown(engine::Node* node, float t, float s1, float s2) {
    if (!node)
        return;
    node->runAction(engine::RepeatForever::create(engine::EaseBounceInOut::create(
        engine::Sequence::create({engine::DelayTime::create(t), engine::ScaleTo::create(t, s1),
                                  engine::DelayTime::create(t), engine::ScaleTo::create(t, s2)}))));
}

// The easing lies over both moves as one, so the 2t cycle starts and ends slowly and runs fastest
// around the turning point.
void Animations::shakeNodeEase(engine::Node* node, float dx, float dy, float t) {
    if (!node)
        return;
    node->runAction(
        engine::RepeatForever::create(engine::EaseExponentialInOut::create(engine::Sequence::create(
            {engine::MoveBy::create(t, {dx, dy}), engine::MoveBy::create(t, {-dx, -dy})}))));
}

// The second move is the exact opposite of the first, so a full cycle ends where it began.
// Stopping it midway leaves the node at the offset reached so far.
void Animations::shakeNode(engine::Node* node, float dx, float dy, float t) {
    if (!node)
        return;
    node->runAction(engine::RepeatForever::create(engine::Sequence::create(
        {engine::MoveBy::create(t, {dx, dy}), engine::MoveBy::create(t, {-dx, -dy})})));
}

void Animations::shakeNodeRandom(engine::Node* node, float dx, float dy, float t) {
    if (!node)
        return;
    node->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::MoveBy::create(t, {dx, dy}), engine::MoveBy::create(t, {-dx, -dy}),
                                  engine::DelayTime::create(3)})));
}

void Animations::reSetNode(engine::Node* node) {
    if (!node)
        return;
    // The actions must stop first, or a repeating scale would overwrite the 1.0 set below. Only
    // tint and scale are reset: position, rotation and opacity stay as the stopped action left
    // them.
    node->stopAllActions();
    node->runAction(engine::TintTo::create(0, 255, 255, 255));
    node->setScale(1.0f);
}

// t is how long the node stays visible; it is then hidden for 5 seconds. With t = 0.2 a cycle
// takes 5.3 seconds, the two short fades included.
void Animations::eyeBlink(engine::Node* node, float t) {
    if (!node)
        return;
    node->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::FadeIn::create(0.05f), engine::DelayTime::create(t),
                                  engine::FadeOut::create(0.05f), engine::DelayTime::create(5)})));
}

// The node stays a child of its parent and is only parked out of view. With t = 1 it waits until
// second 1, slides 500 to the right while fading until 1.5, then jumps to the parking place,
// invisible.
void Animations::removeNodeFromScreen(engine::Node* node, float t) {
    if (!node)
        return;
    node->stopAllActions();
    node->runAction(engine::Sequence::create(
        {engine::DelayTime::create(t),
         engine::Spawn::create({engine::MoveBy::create(0.5f, {500, 0}), engine::FadeOut::create(0.5f)}),
         engine::MoveTo::create(0, {-1000, 960})}));
}

// Each box is in the space of its own node's parent, so the answer is meaningful only when both
// parents share one space. A null node counts as no collision.
bool Animations::checkCollosion(engine::Node* a, engine::Node* b) {
    return a && b && a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

// Tells on which side of q the point p lies: p (100, 100) against q (480, 320) is smaller in both
// and gives 1. The comparisons are strict, so a shared x or y gives 0.
int Animations::getQuardent(engine::Vec2 p, engine::Vec2 q) {
    if (p.x < q.x && p.y < q.y)
        return 1;
    if (p.x > q.x && p.y < q.y)
        return 2;
    if (p.x > q.x && p.y > q.y)
        return 3;
    if (p.x < q.x && p.y > q.y)
        return 4;
    return 0;
}

void Animations::iMover(float k, engine::Node* node, engine::Vec2 a, engine::Vec2 b) {
    if (!node)
        return;
    node->stopAllActions();
    engine::Vec2 w = node->getNodeToWorldTransform().apply(node->getPosition());
    int q = getQuardent(w, b);
    engine::Vec2 moved = w;
    if (q != 0)
        moved = {a.x + k / (960 - w.x) * (b.x - w.x), a.y + k / (640 - w.y) * (b.y - w.y)};
    node->setPosition(moved);
    engine::log("%d", q);
}

// The point is expected in the space of the sprite's parent, the one randomPoint draws from.
bool Animations::isPixelTransparentAtLocation(engine::Vec2 p, engine::Sprite* sprite) {
    return !pixelCollision_->collidesWithPoint(sprite, p);
}

// Random tries at an opaque pixel, two generator values each. The search is bounded because a sprite without
// an opaque pixel would never end it; each try is a render-now with a read-back (about half a millisecond
// on a software GPU), so 100 tries cost a few frames at worst, and a sprite at least 5 % opaque in its box
// misses all of them less than once in a hundred calls.
engine::Vec2 Animations::randomPoint(engine::Sprite* sprite) {
    if (!sprite)
        return {};
    // The box the point is drawn from, in the parent's space: the content size for a sprite at scale 1,
    // the scaled or turned box otherwise, so that every opaque part can be found.
    const engine::Rect box = sprite->getBoundingBox();
    // A box narrower or lower than one unit truncates to 0 here and must leave before the
    // remainders below, which would divide by zero.
    const int w = static_cast<int>(box.size.width), h = static_cast<int>(box.size.height);
    if (w <= 0 || h <= 0)
        return box.center();
    for (int attempt = 0; attempt < kRandomPointTries; ++attempt) {
        const long r1 = engine::lrand48(), r2 = engine::lrand48();
        // For w = 100 the remainder is 0 to 99, so the x offset from the box's left edge runs from
        // -2 to 97; y works the same way with h.
        const engine::Vec2 p{box.origin.x + 3 + static_cast<float>((r1 % w) - 5),
                             box.origin.y + 3 + static_cast<float>((r2 % h) - 5)};
        if (!isPixelTransparentAtLocation(p, sprite))
            return p;
    }
    engine::log("randomPoint: no opaque pixel found after %d tries", kRandomPointTries);
    // The centre is a fallback that may itself be transparent; callers get a point either way.
    return box.center();
}

// Angle in degrees of p around the window's centre, with a different range for each quadrant. For
// a 960 by 640 window the centre is (480, 320): (580, 420) gives 315, (380, 420) gives 405, (380,
// 220) gives 135 and (580, 220) gives -135.
float Animations::getAngle(engine::Vec2 p) {
    engine::Size win = engine::Director::instance().getWinSize();
    float cx = static_cast<float>(static_cast<int>(win.width / 2)),
          cy = static_cast<float>(static_cast<int>(win.height / 2));
    // The absolute value folds all four quadrants onto 90 to 180; the branches below unfold them.
    // A point sharing an x or y with the centre matches no branch and gives 0, so a division by
    // zero here never reaches the result.
    float a = static_cast<float>(std::fabs(std::atan((p.y - cy) / (p.x - cx)) * 57.29577957855229)) + 90;
    if (p.x > cx && p.y > cy)
        return a + 180;
    if (p.x < cx && p.y > cy)
        return 540 - a;
    if (p.x < cx && p.y < cy)
        return a;
    if (p.x > cx && p.y < cy)
        return -a;
    return 0;
}

engine::Rect Animations::getChildRect(engine::Node* parent, engine::Node* child) {
    if (!parent || !child)
        return {};
    engine::Rect box = child->getBoundingBox();
    // The child's box is in the parent's space; its origin is moved one level up, into the space
    // of the parent's own parent. The size is not converted, so it fits only while the parent is
    // unscaled and unturned.
    box.origin = parent->getNodeToParentTransform().apply(box.origin);
    return box;
}

void Animations::randomSparkle(engine::Sprite* sprite) {
    if (!sprite)
        return;
    engine::Size win = engine::Director::instance().getWinSize();
    int ww = static_cast<int>(win.width - 100), wh = static_cast<int>(win.height - 100);
    long r1 = engine::lrand48(), r2 = engine::lrand48();
    // For a 960 by 640 window x falls in 50 to 909 and y in 75 to 614. A window of 100 or less has
    // no room to draw from, and the sprite goes to the lower limit.
    sprite->setPosition(50 + static_cast<float>(ww > 0 ? r1 % ww : 0),
                        75 + static_cast<float>(wh > 0 ? r2 % wh : 0));
    // The callback must not keep the sprite alive, so it holds a weak reference and the chain ends
    // once the sprite is gone. The layer is captured as a plain pointer and has to outlive the
    // action. A round takes 0.6 seconds.
    engine::WeakRef<engine::Sprite> weak(sprite);
    sprite->runAction(engine::Sequence::create(
        {engine::Spawn::create({engine::ScaleTo::create(0.2f, 1.1f), engine::RotateBy::create(0.2f, 180)}),
         engine::ScaleTo::create(0.2f, 0), engine::DelayTime::create(0.2f),
         engine::CallFunc::create([this, weak] {
             if (auto* s = weak.get())
                 randomSparkle(s);
         })}));
}

// The sparkle lands on an opaque pixel of the target, carried from the target's parent's space into the
// sparkle's own parent's space (the same space when they share a parent).
void Animations::randomSparkleOnSprite(engine::Sprite* sparkle, engine::Sprite* target) {
    if (!sparkle || !target)
        return;
    engine::Vec2 point = randomPoint(target);
    if (const engine::Node* from = target->getParent())
        point = from->convertToWorldSpace(point);
    if (const engine::Node* to = sparkle->getParent())
        point = to->convertToNodeSpace(point);
    sparkle->setPosition(point);
    // Losing either sprite ends the chain. The target is searched anew in every round, so the
    // sparkle follows a target that has moved.
    engine::WeakRef<engine::Sprite> weakSparkle(sparkle), weakTarget(target);
    sparkle->runAction(engine::Sequence::create(
        {engine::Spawn::create({engine::ScaleTo::create(0.2f, 1.1f), engine::RotateBy::create(0.2f, 180)}),
         engine::ScaleTo::create(0.2f, 0), engine::DelayTime::create(0.2f),
         engine::CallFunc::create([this, weakSparkle, weakTarget] {
             if (weakSparkle.get() && weakTarget.get())
                 randomSparkleOnSprite(weakSparkle.get(), weakTarget.get());
         })}));
}

void Animations::playRandomExpression(engine::Node* layer) {
    if (!layer)
        return;
    // The wait is 0 or 1 second. After it, one of four sounds, ex_0 to ex_3, is picked and then
    // played in only one case out of three, so a call often stays silent.
    long wait = engine::lrand48() % 2;
    layer->runAction(engine::Sequence::create(
        {engine::DelayTime::create(static_cast<float>(wait)), engine::CallFunc::create([this] {
             std::string name = "sounds/ex_" + std::to_string(engine::lrand48() % 4) + ".mp3";
             if (engine::lrand48() % 3 == 0)
                 animationsMusic_.playEffect(name.c_str(), false);
         })}));
}

void Animations::playAnimation(engine::Node* node, int count, const char* prefix, float delay, unsigned loops,
                               bool reverse) {
    if (!node || count <= 0)
        return;
    std::vector<std::string> frames;
    char name[512];
    for (int k = 0; k < count; ++k) {
        // Frame files are numbered from 0. With count 3 and prefix "run" the order is run0, run1,
        // run2, or run2, run1, run0 in reverse.
        int i = reverse ? count - 1 - k : k;
        std::snprintf(name, sizeof name, "%s%d.png", prefix, i);
        frames.emplace_back(name);
    }
    engine::Animation* animation = engine::Animation::create(frames, delay);
    if (!animation)
        return;
    node->runAction(engine::Repeat::create(engine::Animate::create(animation), loops));
}

// The blur program goes on the calling layer itself, not on the node: only its size is taken from the node.
void Animations::initGLProgram(engine::Node* node) {
    if (!node)
        return;
    engine::GLProgram* program = engine::GLProgram::createWithStandardVertex(kBlurShader, false);
    if (!program)
        return;
    engine::GLProgramState* state = engine::GLProgramState::create(program);
    if (!state)
        return;
    // Attached before the uniforms are set, which makeNodeBlur relies on: it fetches the state
    // back from the layer to replace the radius of 1 given below.
    setProgramState(state);
    state->setUniformVec2("resolution", {node->getContentSize().width, node->getContentSize().height});
    state->setUniformFloat("blurRadius", 1.0f);
    state->setUniformFloat("sampleNum", 7.0f);
}

// The radius argument does not change the value: the blur is always 10.
void Animations::makeNodeBlur(engine::Node* node, float) {
    initGLProgram(node);
    // initGLProgram reports no failure, so the state is looked up again. If it gave up early, a
    // state attached by a previous call still gets the radius.
    if (engine::ProgramState* state = getProgramState())
        state->setUniformFloat("blurRadius", 10.0f);
}

void Animations::changeTexture(engine::Sprite* sprite, const std::string& file) {
    if (sprite)
        sprite->setTexture(file);
}
