/*
 * Answers hit tests by queuing sprite draws and a pixel read into one off-screen target, flushing
 * the renderer, and then examining the bytes on the CPU. Both tests go through prepare, which
 * refreshes the target and, for the sprite test, the solid-colour program. The order is fixed: set
 * up and clear the reader, begin the target, queue the draws, visit the reader, end, flush, and
 * only then look at the buffer. The reader and its buffer are shared by every test, so a result
 * lasts only until the next one.
 */
#include "collision/pixel_collision.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render.h"

namespace {

constexpr const char* kSolidVertexShader = "shader/SolidColorShader.vsh";
constexpr const char* kSolidFragmentShader = "shader/SolidColorShader.fsh";
// An overlap pixel counts only when the two coverages together are more than faint.
constexpr uint8_t kFaintAlpha = 50;

// The sprite's content rectangle carried into world space (the axis-aligned box around it).
engine::Rect worldRect(const engine::Sprite* sprite) {
    const engine::Size& size = sprite->getContentSize();
    // A rotated sprite gets a box larger than itself: 100 x 100 turned by 45 degrees gives about
    // 141 x 141. Boxes can therefore meet where the pictures do not.
    return sprite->getNodeToWorldTransform().apply(engine::Rect{0, 0, size.width, size.height});
}

engine::Vec2 parentToWorld(const engine::Sprite* sprite, const engine::Vec2& point) {
    const engine::Node* parent = sprite->getParent();
    return parent ? parent->convertToWorldSpace(point) : point;
}

}  // namespace

// --- PixelReaderNode

PixelCollision::PixelReaderNode* PixelCollision::PixelReaderNode::create(const engine::Vec2& readPosition) {
    return engine::makeRef<PixelReaderNode>(readPosition);
}

bool PixelCollision::PixelReaderNode::init() {
    return init({0, 0});
}

bool PixelCollision::PixelReaderNode::init(const engine::Vec2& readPosition) {
    readPosition_ = readPosition;
    readSize_ = {0, 0};
    buffer_.clear();
    // Gives the buffer its first 4 bytes, so the point test can index one RGBA pixel even when no
    // read has happened.
    setReadSize({1, 1});
    return true;
}

void PixelCollision::PixelReaderNode::setReadSize(const engine::Size& pixels) {
    // Negative sizes become 0 before the cast, because converting a negative float to an unsigned
    // type is undefined.
    const auto width = static_cast<size_t>(std::max(0.0f, pixels.width));
    const auto height = static_cast<size_t>(std::max(0.0f, pixels.height));
    const size_t bytes = width * 4 * height;
    // A smaller block keeps the larger buffer and its old bytes: after 10 x 5 (200 bytes), 1 x 1
    // needs 4 and reallocates nothing. Callers therefore call clearBuffer after setting the size.
    if (bytes > buffer_.size())
        buffer_.assign(bytes, 0);
    readSize_ = pixels;
}

void PixelCollision::PixelReaderNode::clearBuffer() {
    const auto width = static_cast<size_t>(std::max(0.0f, readSize_.width));
    const auto height = static_cast<size_t>(std::max(0.0f, readSize_.height));
    std::memset(buffer_.data(), 0, std::min(buffer_.size(), width * 4 * height));
}

// Only queues the read. Position and size are looked up when onRead runs, so they must stay
// unchanged until the flush. The transform is ignored because the block is given in target pixels.
void PixelCollision::PixelReaderNode::draw(engine::Renderer& renderer, const engine::AffineTransform&) {
    // The queued read keeps the node alive should it wait for a later render-now.
    engine::RefPtr<PixelReaderNode> self(this);
    renderer.addCustom(getGlobalZOrder(), [self] { self->onRead(); });
}

void PixelCollision::PixelReaderNode::onRead() {
    engine::GLRenderer* renderer = engine::GLRenderer::current();
    const int width = static_cast<int>(readSize_.width), height = static_cast<int>(readSize_.height);
    // Checks the block against the buffer once more, since readPixels writes through a raw
    // pointer. Returning early leaves the cleared zeros, which both tests take as no hit.
    if (!renderer || width <= 0 || height <= 0 ||
        static_cast<size_t>(width) * 4 * static_cast<size_t>(height) > buffer_.size())
        return;
    renderer->readPixels(static_cast<int>(readPosition_.x), static_cast<int>(readPosition_.y), width, height,
                         buffer_.data());
}

// --- PixelCollision

PixelCollision* PixelCollision::s_instance = nullptr;

PixelCollision* PixelCollision::getInstance() {
    if (!s_instance)
        s_instance = new PixelCollision();
    return s_instance;
}

void PixelCollision::destroyInstance() {
    // Deleting null does nothing, so this may be called without an instance. Pointers obtained
    // earlier from getInstance dangle afterwards.
    delete s_instance;
    s_instance = nullptr;
}

PixelCollision::PixelCollision() {
    // Without a renderer the program is left for later; prepare builds it when a sprite test first
    // needs it.
    if (engine::GLRenderer::current())
        ensureSolidProgram();
    ensureTarget();
    reader_ = PixelReaderNode::create({0, 0});
}

PixelCollision::~PixelCollision() = default;

bool PixelCollision::ensureSolidProgram() {
    if (solidProgram_ && solidProgram_->usable())
        return true;
    solidProgram_.reset();
    solidState_.reset();
    const uint64_t generation = engine::GLRenderer::liveGeneration();
    // A failure is remembered per renderer generation: after failing at generation 3, calls return
    // false at once until the generation changes. Generation 0 is turned away first, so the
    // field's initial 0 never counts as a failure.
    if (!generation || generation == failedProgramGeneration_)
        return false;  // the shader's own log line has been written for this renderer
    engine::GLProgram* program = engine::GLProgram::createWithFiles(kSolidVertexShader, kSolidFragmentShader);
    engine::GLProgramState* state = program ? engine::GLProgramState::create(program) : nullptr;
    if (!state) {
        failedProgramGeneration_ = generation;
        return false;
    }
    // Stored only when both exist, so program and state are either both set or both null.
    solidProgram_ = program;
    solidState_ = state;
    return true;
}

void PixelCollision::ensureTarget() {
    const engine::Size window = engine::Director::instance().getWinSize();
    const int width = static_cast<int>(window.width), height = static_cast<int>(window.height);
    const float scale = engine::contentScaleFactor();
    // Points and pixels are both compared, because the scale can change while the window keeps its
    // size. A 960 x 640 window at scale 1.5 needs 1440 x 960 pixels.
    if (target_ &&
        target_->getSizeInPoints() == engine::Size(static_cast<float>(width), static_cast<float>(height)) &&
        target_->pixelWidth() == static_cast<int>(std::lround(width * scale)) &&
        target_->pixelHeight() == static_cast<int>(std::lround(height * scale)))
        return;
    target_ = engine::RenderTexture::create(width, height);
}

engine::GLRenderer* PixelCollision::prepare(bool withSolidProgram) {
    engine::GLRenderer* renderer = engine::GLRenderer::current();
    if (!renderer) {
        if (!loggedNoRenderer_)
            engine::log(
                "pixel collision: no GL renderer, nothing can be drawn; every pixel test answers false");
        loggedNoRenderer_ = true;
        return nullptr;
    }
    // Runs for every pixel test, so the target may be replaced here; a pointer kept from
    // getRenderTarget can go stale.
    ensureTarget();
    if (!target_ || !reader_)
        return nullptr;
    if (withSolidProgram && !ensureSolidProgram())
        return nullptr;
    return renderer;
}

void PixelCollision::drawAsOnScreen(engine::Sprite* sprite, engine::Renderer& renderer) {
    if (sprite->isVisible())
        sprite->draw(renderer, sprite->getNodeToWorldTransform());
}

bool PixelCollision::collidesWithPoint(engine::Sprite* sprite, const engine::Vec2& point) {
    if (!sprite)
        return false;
    engine::GLRenderer* renderer = prepare(false);
    if (!renderer)
        return false;
    const engine::Vec2 world = parentToWorld(sprite, point);
    const float scale = engine::contentScaleFactor();
    // Floor, not truncation, keeps a point just outside the window outside the target: -0.5
    // becomes -1, whereas the integer cast in onRead alone would make it 0, a real column.
    reader_->setReadPosition({std::floor(world.x * scale), std::floor(world.y * scale)});
    reader_->setReadSize({1, 1});
    reader_->clearBuffer();
    // The read waits for the sprite's draw whatever its global z.
    reader_->setGlobalZOrder(sprite->getGlobalZOrder());

    const engine::ColorMask before = renderer->colorMask();
    target_->beginWithClear(0, 0, 0, 0);
    renderer->setColorMask({true, false, false, true});
    drawAsOnScreen(sprite, *renderer);
    reader_->visit(*renderer, engine::AffineTransform::identity());
    target_->end();
    renderer->flush();
    // Put back after the flush, so that draws still queued at end() do not run under the old mask.
    renderer->setColorMask(before);

    const uint8_t* pixel = reader_->getBuffer();
    return pixel[0] != 0 || pixel[3] != 0;
}

bool PixelCollision::collidesWithSprite(engine::Sprite* a, engine::Sprite* b, bool pixelPerfect) {
    if (!a || !b)
        return false;
    const engine::Rect boxA = worldRect(a), boxB = worldRect(b);
    if (!boxA.intersectsRect(boxB))
        return false;
    if (!pixelPerfect)
        return true;
    engine::GLRenderer* renderer = prepare(true);
    if (!renderer)
        return false;

    // Every target pixel the overlap touches, and none outside the target (never drawn).
    const engine::Rect overlap = getIntersection(boxA, boxB);
    // Rounds outwards to whole pixels, then clamps to the target. An overlap from 10.3 to 12.1
    // becomes 10 to 13, three columns.
    const float left = std::max(0.0f, std::floor(overlap.minX()));
    const float bottom = std::max(0.0f, std::floor(overlap.minY()));
    const float right = std::min(static_cast<float>(target_->pixelWidth()), std::ceil(overlap.maxX()));
    const float top = std::min(static_cast<float>(target_->pixelHeight()), std::ceil(overlap.maxY()));
    // The overlap's own size is checked as well as the rounded edges: boxes that merely touch at
    // 10.5 have width 0, yet rounding would still give them the column from 10 to 11.
    if (overlap.size.width <= 0 || overlap.size.height <= 0 || right <= left || top <= bottom)
        return false;
    const auto columns = static_cast<size_t>(right - left), rows = static_cast<size_t>(top - bottom);
    reader_->setReadPosition({left, bottom});
    reader_->setReadSize({right - left, top - bottom});
    reader_->clearBuffer();
    // The higher of the two z values, together with being visited last, places the read after both
    // sprites' draws.
    reader_->setGlobalZOrder(std::max(a->getGlobalZOrder(), b->getGlobalZOrder()));

    target_->beginWithClear(0, 0, 0, 0);
    const SpriteLook lookA = renderSprite(a, true);
    const SpriteLook lookB = renderSprite(b, false);
    reader_->visit(*renderer, engine::AffineTransform::identity());
    target_->end();
    renderer->flush();
    // In reverse, so that a sprite tested against itself gets its own look back.
    resetSprite(b, lookB);
    resetSprite(a, lookA);

    const uint8_t* pixel = reader_->getBuffer();
    // Red comes only from a and blue only from b, so a pixel holding both was covered by both. An
    // alpha byte of 50 is still too faint; 51 counts.
    for (size_t i = 0, n = columns * rows; i < n; ++i, pixel += 4)
        if (pixel[0] != 0 && pixel[2] != 0 && pixel[3] > kFaintAlpha)
            return true;
    return false;
}

engine::Rect PixelCollision::getIntersection(const engine::Rect& r1, const engine::Rect& r2) const {
    const float x = std::max(r1.minX(), r2.minX()), y = std::max(r1.minY(), r2.minY());
    // Rectangles that are apart give a negative size, which is kept as the sign of no overlap.
    // Spans 0 to 10 and 6 to 20 at scale 2 give x 12 and width 8.
    const float width = std::min(r1.maxX(), r2.maxX()) - x, height = std::min(r1.maxY(), r2.maxY()) - y;
    const float scale = engine::contentScaleFactor();
    return {x * scale, y * scale, width * scale, height * scale};
}

PixelCollision::SpriteLook PixelCollision::renderSprite(engine::Sprite* sprite, bool red) {
    // Taken before anything changes, and returned even when nothing is drawn, so resetSprite can
    // be called in every case. The look's reference keeps the sprite's own program state alive
    // meanwhile.
    SpriteLook look{sprite->getPosition(), sprite->getProgramState(), sprite->getBlendFunc()};
    engine::GLRenderer* renderer = engine::GLRenderer::current();
    if (!renderer || !solidState_)
        return look;
    // Both sprites share this one state, so the uniforms must be set from the queue, at each
    // sprite's z. Set directly, b's blue would overwrite a's red before either was drawn.
    engine::RefPtr<engine::GLProgramState> state = solidState_;
    // Runs just before the sprite's own draw: the quads after it take these values.
    renderer->addCustom(sprite->getGlobalZOrder(), [state, red] {
        state->setUniformInt("u_color_red", red ? 255 : 0);
        state->setUniformInt("u_color_blue", red ? 0 : 255);
    });
    sprite->setProgramState(solidState_.get());
    sprite->setBlendFunc(engine::BlendFunc::additive());
    drawAsOnScreen(sprite, *renderer);
    return look;
}

void PixelCollision::resetSprite(engine::Sprite* sprite, const SpriteLook& look) {
    sprite->setProgramState(look.program.get());
    sprite->setBlendFunc(look.blend);
    sprite->setPosition(look.position);
}
