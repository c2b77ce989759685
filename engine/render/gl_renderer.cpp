/*
 * Collects quads, custom callbacks and render-texture passes into queues, then draws them sorted
 * by z with as few GL calls as neighbouring commands allow. Queue 0 belongs to the frame; each
 * opened render texture gets its own queue, reached through a command in the queue that was open
 * around it. A flush swaps the queues out and walks them recursively, gathering quads into one
 * shared batch that must be drawn before the target, texture, program or blending changes. Cached
 * bindings spare repeated GL calls, so code that touches GL behind the renderer's back must be
 * followed by restoreState() or by resetting the cached value.
 */
#include "engine/render/gl_renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/texture.h"
#include "engine/render/context.h"
#include "engine/render/gl_program.h"
#include "engine/render/render_texture.h"

namespace engine {
namespace {

// Shared by the whole process: one renderer may be alive, and generation 0 means none is. The two
// counters below are not reset with a renderer, so a generation or projection serial from an
// earlier one cannot match a later one.
GLRenderer* liveRenderer = nullptr;
uint64_t liveRendererGeneration = 0;
uint64_t lastGeneration = 0;
uint64_t lastProjectionSerial = 0;

// 16-bit indices reach 65536 vertices: 16384 quads a draw call at most.
constexpr uint32_t kMaxQuadsPerDraw = 16384;
// Marks a cached binding as unknown. Zero would not do for framebuffers, because 0 is the window's
// own.
constexpr unsigned kNoBinding = ~0u;

// Two position floats, four colour bytes and two texture floats make 8 + 4 + 8 = 20 bytes. Padding
// would break the direct copy of quads into the vertex buffer.
static_assert(sizeof(Vertex) == 20, "vertices go to the GPU as they are");
static_assert(sizeof(Quad) == 4 * sizeof(Vertex));

void orthographic(float* m, float left, float right, float bottom, float top) {
    std::fill(m, m + 16, 0.0f);
    // Column-major, with the translation in m[12] and m[13]. For left 0 and right 960, m[0] is
    // 2/960 and m[12] is -1, so x = 0 lands on -1 and x = 960 on 1.
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    m[10] = -1;
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[15] = 1;
}

// projection * the affine model-view, column-major.
void multiplyAffine(const float* p, const AffineTransform& t, float* out) {
    // Each group of four is one column: (a, b) is the x axis, (c, d) the y axis and (tx, ty) the
    // translation.
    const float mv[16] = {t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += p[k * 4 + row] * mv[column * 4 + k];
            out[column * 4 + row] = sum;
        }
}

void applyMask(const ColorMask& mask) {
    glColorMask(mask.red, mask.green, mask.blue, mask.alpha);
}

}  // namespace

GLRenderer* GLRenderer::current() {
    return liveRenderer;
}
uint64_t GLRenderer::liveGeneration() {
    return liveRendererGeneration;
}

void GLRenderer::Queue::reset() {
    // Clearing the vectors keeps their capacity for the next use, while the references to
    // textures, programs and the target are released.
    commands.clear();
    quads.clear();
    target.reset();
    clear.reset();
}

std::unique_ptr<GLRenderer> GLRenderer::create(Context& context) {
    if (liveRenderer) {
        log("render: a GL renderer is already alive; one at a time");
        return nullptr;
    }
    auto renderer = std::make_unique<GLRenderer>(context);
    // On failure the unique_ptr destroys the half-built renderer, and its destructor also clears
    // the live pointer, so create() can be tried again.
    if (!renderer->init())
        return nullptr;
    return renderer;
}

GLRenderer::GLRenderer(Context& context) : context_(context) {}

bool GLRenderer::init() {
    // The generation must be live before the standard programs are built below, because
    // GLProgram::init() refuses to work without one.
    generation_ = ++lastGeneration;
    liveRenderer = this;
    liveRendererGeneration = generation_;
    queues_.push_back(std::make_unique<Queue>());
    // open_ is a stack of queue indices whose bottom entry is the frame's queue; new commands go
    // to the queue on top.
    open_ = {0};

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    // The indices never change, so one static buffer serves every draw. Quad 1 has base 4 and
    // gives the triangles 4, 5, 6 and 5, 7, 6; the last quad has base 65532 and ends at vertex
    // 65535, the largest 16-bit index.
    std::vector<GLushort> indices(kMaxQuadsPerDraw * 6);
    for (uint32_t i = 0; i < kMaxQuadsPerDraw; ++i) {
        const auto base = static_cast<GLushort>(i * 4);  // bl, br, tl, tr
        const GLushort quad[6] = {base,
                                  static_cast<GLushort>(base + 1),
                                  static_cast<GLushort>(base + 2),
                                  static_cast<GLushort>(base + 1),
                                  static_cast<GLushort>(base + 3),
                                  static_cast<GLushort>(base + 2)};
        std::copy(quad, quad + 6, &indices[i * 6]);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                 indices.data(), GL_STATIC_DRAW);

    // Multiplying by white leaves the vertex colour as it is, so untextured quads can use the same
    // shader. The filter must be set because GL's default minifying filter expects mipmaps, which
    // this texture lacks.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

    GLProgram* withMvp = GLProgram::createWithSources(
        GLProgram::standardVertexSource(true), GLProgram::standardFragmentSource(),
        kProgramPositionTextureColor, "standard fragment shader");
    GLProgram* noMvp = GLProgram::createWithSources(
        GLProgram::standardVertexSource(false), GLProgram::standardFragmentSource(),
        kProgramPositionTextureColorNoMvp, "standard fragment shader");
    if (!withMvp || !noMvp) {
        log("render: the standard programs cannot be built");
        return false;
    }
    GLProgramCache::instance().addProgram(withMvp, kProgramPositionTextureColor);
    GLProgramCache::instance().addProgram(noMvp, kProgramPositionTextureColorNoMvp);
    // Quads without a program state use the projection-only program, which spares them a matrix
    // product and upload per batch.
    standard_ = noMvp;

    // The callback looks up the live renderer when it runs and captures nothing, so it holds no
    // pointer to a renderer that may be gone.
    Texture2D::setGpuDeleter([](unsigned handle) {
        if (liveRenderer)
            liveRenderer->forgetTexture(handle);
    });
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    applyMask(colorMask_);
    restoreState();
    return true;
}

GLRenderer::~GLRenderer() {
    // The director must not draw with a renderer that is gone.
    if (Director::instance().getRenderer() == this)
        Director::instance().setRenderer(nullptr);
    // The list is moved out before the walk, so a task that registers another does not change the
    // vector being iterated. The argument false tells tasks that they are run by the shutdown and
    // not by a finished frame.
    auto tasks = std::move(afterFrame_);
    afterFrame_.clear();
    for (auto& task : tasks)
        task(false);
    // The queues' references go while this renderer is still the live one, so textures freed by it
    // pass through forgetTexture() and leave textures_ before the loop below visits it.
    queues_.clear();
    spare_.clear();
    batch_.clear();
    standard_.reset();
    // Programs released here delete their GL objects only while their generation is live, which is
    // why the generation is cleared last.
    GLProgramCache::instance().clear();
    // Textures that outlive the renderer are uploaded again by the next one.
    for (auto& [handle, texture] : textures_) {
        texture->gpuHandle = 0;
        glDeleteTextures(1, &handle);
    }
    textures_.clear();
    if (whiteTexture_)
        glDeleteTextures(1, &whiteTexture_);
    if (vertexBuffer_)
        glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_)
        glDeleteBuffers(1, &indexBuffer_);
    // A renderer that was constructed but not initialised must leave the live one's registration
    // alone.
    if (liveRenderer == this) {
        Texture2D::setGpuDeleter(nullptr);
        liveRenderer = nullptr;
        liveRendererGeneration = 0;
    }
}

// --- queueing

uint32_t GLRenderer::newQueue() {
    std::unique_ptr<Queue> queue;
    if (!spare_.empty()) {
        queue = std::move(spare_.back());
        spare_.pop_back();
    } else {
        queue = std::make_unique<Queue>();
    }
    queues_.push_back(std::move(queue));
    // Callers keep the index, not a pointer into the vector, since queues_ may reallocate when
    // another queue is added.
    return static_cast<uint32_t>(queues_.size() - 1);
}

void GLRenderer::addQuads(const QuadCommand& command) {
    if (!command.quads || command.count == 0)
        return;
    Queue& queue = openQueue();
    const auto first = static_cast<uint32_t>(queue.quads.size());
    // The quads are copied, so the caller's array may be reused as soon as this returns.
    queue.quads.insert(queue.quads.end(), command.quads, command.quads + command.count);
    // Quads that would batch anyway share one command: fewer entries to sort.
    if (!queue.commands.empty()) {
        // Comparing with the newest command alone keeps the order intact: a merge cannot jump over
        // a custom command or a target. Three quads followed by two matching ones become one
        // command of five.
        Command& last = queue.commands.back();
        if (last.kind == Command::Kind::quads && last.z == command.globalZ &&
            last.texture.get() == command.texture && last.program.get() == command.program &&
            last.blend == command.blend && last.firstQuad + last.quadCount == first) {
            last.quadCount += static_cast<uint32_t>(command.count);
            return;
        }
    }
    // The entry holds references to its texture and program, which keeps both alive until the
    // flush has drawn them.
    Command entry;
    entry.kind = Command::Kind::quads;
    entry.z = command.globalZ;
    entry.texture = command.texture;
    entry.program = command.program;
    entry.blend = command.blend;
    entry.firstQuad = first;
    entry.quadCount = static_cast<uint32_t>(command.count);
    queue.commands.push_back(std::move(entry));
}

void GLRenderer::addCustom(float globalZ, std::function<void()> function) {
    Command entry;
    entry.kind = Command::Kind::custom;
    entry.z = globalZ;
    entry.custom = std::move(function);
    openQueue().commands.push_back(std::move(entry));
}

void GLRenderer::setColorMask(const ColorMask& mask) {
    // Takes effect at once and is remembered, because the clears open all channels for a moment
    // and then restore this mask.
    colorMask_ = mask;
    applyMask(mask);
}

void GLRenderer::addColorMask(float globalZ, const ColorMask& mask) {
    // The mask is captured by value and applied when the sorted queue reaches globalZ, so it
    // affects the quads drawn after that point.
    addCustom(globalZ, [this, mask] { setColorMask(mask); });
}

bool GLRenderer::isTargetOpen(const RenderTexture* target) const {
    // The search starts at 1 because the bottom entry is the frame's queue, which has no render
    // texture.
    for (size_t i = 1; i < open_.size(); ++i)
        if (queues_[open_[i]]->target.get() == target)
            return true;
    return false;
}

void GLRenderer::beginTarget(RenderTexture* target, float globalZ, const std::optional<Color4F>& clear) {
    if (!target)
        return;
    if (isTargetOpen(target)) {
        log("render texture: begin while already open; ignored");
        return;
    }
    const uint32_t index = newQueue();
    queues_[index]->target = target;
    queues_[index]->clear = clear;
    Command entry;
    entry.kind = Command::Kind::target;
    entry.z = globalZ;
    entry.queue = index;
    // The command must go into the enclosing queue before the new index is pushed; afterwards
    // openQueue() would be the target's own queue. Its z thus places the whole pass among the
    // outer commands.
    openQueue().commands.push_back(std::move(entry));
    open_.push_back(index);
}

void GLRenderer::endTarget(RenderTexture* target) {
    // Targets must close in reverse order of opening: with A and then B open, ending A is refused
    // until B has ended.
    if (open_.size() < 2 || queues_[open_.back()]->target.get() != target) {
        log("render texture: end without its begin; ignored");
        return;
    }
    open_.pop_back();
}

// --- frames

void GLRenderer::beginFrame() {
    if (open_.size() > 1) {
        log("render: %zu render texture(s) left open at the frame's start; closed", open_.size() - 1);
        open_.resize(1);
    }
    // Code outside the renderer may have changed GL state since the last frame, so bindings are
    // set afresh and the caches forgotten before the target is bound.
    restoreState();
    bindTarget(frameTarget());
    // glClear obeys the colour mask; a channel masked off would otherwise keep the previous
    // frame's values.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(clearColour_.r, clearColour_.g, clearColour_.b, clearColour_.a);
    glClearDepthf(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    applyMask(colorMask_);
}

void GLRenderer::endFrame() {
    flush();
    // The count covers the whole frame, including flushes made before this one.
    lastFrameDrawCalls_ = frameDrawCalls_;
    frameDrawCalls_ = 0;
    // glGetError runs each frame, even after the limit of five messages, and reading the error
    // also resets it.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR && glErrorLogs_ < 5) {
        ++glErrorLogs_;
        log("render: GL error 0x%x during the frame", error);
    }
    // A task that calls runAfterFrame() adds to the emptied list and so waits for the next frame.
    auto tasks = std::move(afterFrame_);
    afterFrame_.clear();
    for (auto& task : tasks)
        task(true);
}

// Empty functions are dropped here because calling an empty std::function throws.
void GLRenderer::runAfterFrame(std::function<void(bool)> task) {
    if (task)
        afterFrame_.push_back(std::move(task));
}

GLRenderer::Target GLRenderer::frameTarget() const {
    Size design = Director::instance().getWinSize();
    const int width = context_.width(), height = context_.height();
    // Without a design size the area equals the frame, so one point is one pixel. With a 480x320
    // design on a 960x640 frame, each point covers 2x2 pixels.
    if (design.width <= 0 || design.height <= 0)
        design = {static_cast<float>(width), static_cast<float>(height)};
    return {context_.framebuffer(), width, height, design, false};
}

void GLRenderer::flush() {
    if (flushing_) {
        log("render: render-now inside a render pass; ignored (the queue is being drawn)");
        return;
    }
    if (open_.size() > 1) {
        log("render: %zu render texture(s) left open at a render-now; closed", open_.size() - 1);
        open_.resize(1);
    }
    if (queues_.size() == 1 && queues_[0]->commands.empty())
        return;
    flushing_ = true;
    // What custom commands queue while this runs waits for the next flush.
    std::vector<std::unique_ptr<Queue>> drawing;
    // The queues are swapped out before drawing, and a fresh frame queue takes their place.
    // Without this, a custom command that queues work would alter the vectors being walked.
    drawing.swap(queues_);
    newQueue();
    open_ = {0};
    restoreState();
    drawQueue(drawing, 0, frameTarget());
    // Resetting comes after all drawing, since the batch holds raw pointers that these queues'
    // references keep alive.
    for (auto& queue : drawing) {
        queue->reset();
        spare_.push_back(std::move(queue));
    }
    flushing_ = false;
}

void GLRenderer::drawQueue(std::vector<std::unique_ptr<Queue>>& queues, uint32_t index,
                           const Target& target) {
    Queue& queue = *queues[index];
    bindTarget(target);
    if (queue.clear) {
        // A clear fills the whole picture, whatever colour writes are allowed.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(queue.clear->r, queue.clear->g, queue.clear->b, queue.clear->a);
        glClear(GL_COLOR_BUFFER_BIT);
        applyMask(colorMask_);
    }
    // Indices are sorted instead of the commands themselves, which hold callbacks and references.
    // The stable sort keeps equal z in queue order: z values 0, -1, 0 draw as commands 1, 0, 2.
    std::vector<uint32_t> order(queue.commands.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto byZ = [&](uint32_t a, uint32_t b) { return queue.commands[a].z < queue.commands[b].z; };
    if (!std::is_sorted(order.begin(), order.end(), byZ))
        std::stable_sort(order.begin(), order.end(), byZ);

    for (uint32_t i : order) {
        Command& command = queue.commands[i];
        switch (command.kind) {
            case Command::Kind::quads: {
                // A batch grows over neighbours in sorted order, so quads queued apart can still
                // share a draw call if texture, state and blending agree.
                if (!batch_.empty() &&
                    (command.texture.get() != batchTexture_ || command.program.get() != batchProgram_ ||
                     command.blend != batchBlend_))
                    drawBatch();
                batchTexture_ = command.texture.get();
                batchProgram_ = command.program.get();
                batchBlend_ = command.blend;
                const Quad* first = queue.quads.data() + command.firstQuad;
                batch_.insert(batch_.end(), first, first + command.quadCount);
                break;
            }
            case Command::Kind::custom:
                // Quads gathered so far come earlier in the order and must reach GL before the
                // callback draws or reads.
                drawBatch();
                if (command.custom)
                    command.custom();
                // The callback may leave any GL state behind. restoreState() also marks the
                // framebuffer as unknown, which forces the bindTarget() after it to bind again.
                restoreState();
                bindTarget(target);
                break;
            case Command::Kind::target: {
                // The batch is shared with the recursive call, so outer quads left in it would be
                // drawn into the inner target.
                drawBatch();
                Queue& inner = *queues[command.queue];
                RenderTexture* texture = inner.target.get();
                // A zero framebuffer skips the nested queue, and the outer one carries on.
                if (const unsigned framebuffer = texture->framebufferFor(*this)) {
                    drawQueue(queues, command.queue,
                              {framebuffer, texture->pixelWidth(), texture->pixelHeight(),
                               texture->getSizeInPoints(), true});
                }
                bindTarget(target);
                break;
            }
        }
    }
    // Whatever remains belongs to this target and must be drawn before the caller binds another.
    drawBatch();
}

void GLRenderer::bindTarget(const Target& target) {
    if (target_.framebuffer == target.framebuffer && target_.width == target.width &&
        target_.height == target.height && target_.area == target.area && target_.flipped == target.flipped)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    // Render textures keep their top row first (GL row 0), as pictures do.
    if (target.flipped)
        orthographic(projection_, 0, target.area.width, target.area.height, 0);
    else
        orthographic(projection_, 0, target.area.width, 0, target.area.height);
    // Each program stores its own copy of the matrix. A new serial makes each one upload it again
    // when it is next used, without a list of programs to update.
    projectionSerial_ = ++lastProjectionSerial;
    target_ = target;
}

void GLRenderer::restoreState() {
    // glVertexAttribPointer records the array buffer bound at the time, so the vertex buffer must
    // be bound before the three calls below.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    // These values match no real binding, so the next batch sets program, texture and blending
    // again. Spoiling the framebuffer field is enough to defeat the early return in bindTarget().
    boundProgram_ = 0;
    boundTexture_ = kNoBinding;
    boundBlend_.reset();
    target_.framebuffer = kNoBinding;
}

void GLRenderer::drawBatch() {
    if (batch_.empty())
        return;
    // A missing state, or one of another ProgramState type, falls back to the standard program.
    auto* state = dynamic_cast<GLProgramState*>(batchProgram_);
    GLProgram* program = state ? state->program() : standard_.get();
    // The quads of a program from an earlier renderer are dropped; clearing the batch keeps them
    // out of the next draw.
    if (!program || !program->usable()) {
        batch_.clear();
        return;
    }
    if (boundProgram_ != program->handle()) {
        glUseProgram(program->handle());
        boundProgram_ = program->handle();
    }
    // glUniform calls write to the program in use, so the matrix uploads and state->apply() must
    // follow the glUseProgram above.
    if (program->projectionLocation >= 0 && program->projectionSerial != projectionSerial_) {
        glUniformMatrix4fv(program->projectionLocation, 1, GL_FALSE, projection_);
        program->projectionSerial = projectionSerial_;
    }
    if (program->mvpLocation >= 0) {
        // Uploaded for each batch, since the model-view can change while the projection serial
        // stays the same.
        float mvp[16];
        multiplyAffine(projection_, state ? state->modelView() : AffineTransform::identity(), mvp);
        glUniformMatrix4fv(program->mvpLocation, 1, GL_FALSE, mvp);
    }
    if (state)
        state->apply();
    // The handle is fetched before the comparison because a first upload binds the texture and
    // updates boundTexture_ itself.
    const unsigned texture = textureHandle(batchTexture_);
    if (boundTexture_ != texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        boundTexture_ = texture;
    }
    if (!boundBlend_ || *boundBlend_ != batchBlend_) {
        glBlendFunc(batchBlend_.src, batchBlend_.dst);
        boundBlend_ = batchBlend_;
    }
    // Each round refills the vertex buffer from its start, so the same indices fit every part:
    // 20000 quads go out as 16384 and then 3616.
    for (size_t done = 0; done < batch_.size();) {
        const size_t count = std::min<size_t>(batch_.size() - done, kMaxQuadsPerDraw);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Quad)), batch_.data() + done,
                     GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
        ++frameDrawCalls_;
        done += count;
    }
    batch_.clear();
}

// --- textures

unsigned GLRenderer::textureHandle(Texture2D* texture) {
    if (!texture)
        return whiteTexture_;
    // A handle counts only if the map ties it to this very texture; otherwise the picture is
    // uploaded again.
    if (texture->gpuHandle) {
        auto it = textures_.find(texture->gpuHandle);
        if (it != textures_.end() && it->second == texture)
            return texture->gpuHandle;
    }
    const Image& image = texture->image();
    // Widening to size_t first keeps the product of large sizes from overflowing int.
    const size_t bytes = static_cast<size_t>(image.width) * image.height * 4;
    if (image.width <= 0 || image.height <= 0 || image.width > maxTextureSize_ ||
        image.height > maxTextureSize_ || image.rgba.size() < bytes) {
        if (refusedTextureLogs_ < 20) {
            ++refusedTextureLogs_;
            log("render: texture %s (%dx%d) cannot go to the GPU; drawn white", texture->name().c_str(),
                image.width, image.height);
        }
        // gpuHandle stays 0, so the checks run again at the next draw and pass once the image is
        // valid.
        return whiteTexture_;
    }
    const uint8_t* pixels = image.rgba.data();
    Image premultiplied;
    // Blending expects premultiplied colours. The conversion works on a copy, which leaves the
    // texture's own image unchanged.
    if (!image.premultiplied) {
        premultiplied = image;
        premultiplied.premultiply();
        pixels = premultiplied.rgba.data();
    }
    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_2D, handle);
    boundTexture_ = handle;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // OpenGL ES 2 samples textures whose sides are not powers of two only with clamped edges and
    // no mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    texture->gpuHandle = handle;
    textures_[handle] = texture;
    return handle;
}

void GLRenderer::forgetTexture(unsigned handle) {
    auto it = textures_.find(handle);
    if (it == textures_.end())
        return;
    textures_.erase(it);
    // GL may give a deleted number to the next texture; a stale cache would then skip the bind
    // that texture needs.
    if (boundTexture_ == handle)
        boundTexture_ = kNoBinding;
    glDeleteTextures(1, &handle);
}

// --- reading

bool GLRenderer::readPixels(int x, int y, int width, int height, uint8_t* rgba) {
    if (!rgba || width <= 0 || height <= 0)
        return false;
    // rgba must hold width * height * 4 bytes. Parts of the rectangle outside the target stay
    // transparent black.
    std::memset(rgba, 0, static_cast<size_t>(width) * height * 4);
    // During a flush the read comes from the target being drawn; at other times it comes from the
    // frame.
    if (!flushing_)
        bindTarget(frameTarget());
    const Target target = target_;
    // Clips the rectangle to the target: x = -10 with width 30 gives x0 = 0 and x1 = 20, so 20
    // columns are read and stored from column 10 of the caller's rows.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, target.width), y1 = std::min(y + height, target.height);
    if (x0 >= x1 || y0 >= y1)
        return false;
    const int columns = x1 - x0, rows = y1 - y0;
    std::vector<uint8_t> block(static_cast<size_t>(columns) * rows * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // y counts upwards, while a flipped target stores its top row at GL row 0. At height 100, rows
    // 10 to 30 are read from GL row 70, and the loop reverses them.
    glReadPixels(x0, target.flipped ? target.height - y1 : y0, columns, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                 block.data());
    for (int row = 0; row < rows; ++row) {
        const int source = target.flipped ? rows - 1 - row : row;
        std::memcpy(rgba + (static_cast<size_t>(y0 - y + row) * width + (x0 - x)) * 4,
                    &block[static_cast<size_t>(source) * columns * 4], static_cast<size_t>(columns) * 4);
    }
    return true;
}

Image GLRenderer::readFrame() {
    Image frame = context_.readPixels();
    // The context may have bound another framebuffer while reading, so the cached one is marked
    // unknown.
    target_.framebuffer = kNoBinding;
    return frame;
}

Image GLRenderer::readRenderTexture(RenderTexture& texture) {
    Image image;
    image.width = texture.pixelWidth();
    image.height = texture.pixelHeight();
    image.premultiplied = true;
    // Zero-filled first, so a texture without a framebuffer yields a transparent picture of the
    // right size.
    image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    const unsigned framebuffer = texture.framebufferFor(*this);
    if (!framebuffer)
        return image;
    // The picture's top row is GL row 0, so GL's bottom-up read gives the rows in Image order.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // The direct bind above bypassed bindTarget(), so its cached target no longer holds.
    target_.framebuffer = kNoBinding;
    return image;
}

}  // namespace engine
