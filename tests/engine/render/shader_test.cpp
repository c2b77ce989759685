// Shader programs from files: uniforms, the solid-colour pair with uniforms set by custom commands, the
// model-view matrix, and the failures (compile, link, missing file, no renderer), which give null.
#include "render_fixture.h"

namespace render_test {
namespace {

// Turns uniform values into a colour, so a test can read back from one pixel what reached the
// shader. The divisors bring the values into the range 0 to 1. It has no precision line, which
// GLSL ES asks for with floats in a fragment shader; one is put in front when the file is loaded.
const char* kProbeFragment = R"(varying vec4 v_color;
varying vec2 v_texCoord;
uniform vec2 resolution;
uniform float blurRadius;
uniform float sampleNum;
void main() {
    gl_FragColor = vec4(resolution.x / 1000.0, resolution.y / 1000.0, blurRadius / 10.0 + sampleNum / 100.0, 1.0);
}
)";

// Applies the projection alone, without a model-view matrix, so quads must arrive already in world
// coordinates.
const char* kSolidVertex = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_projection;
varying vec2 v_texCoord;
void main() {
    gl_Position = u_projection * a_position;
    v_texCoord = a_texCoord;
}
)";

// Takes only the alpha from the texture; its colour is ignored. Red and blue come in as integers
// from 0 to 255 and are multiplied by that alpha, so the output is premultiplied.
const char* kSolidFragment = R"(varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform int u_color_red;
uniform int u_color_blue;
void main() {
    float a = texture2D(u_texture, v_texCoord).a;
    gl_FragColor = vec4(float(u_color_red) / 255.0 * a, 0.0, float(u_color_blue) / 255.0 * a, a);
}
)";

// Adds a temporary folder of shader files to the render fixture and makes it the root that file
// names are looked up in. The renderer is set up first and taken down last, and the lookup
// settings are put back before that, since they live in a singleton shared with other tests. The
// folder is a member, so it exists until the fixture itself is destroyed.
class ShaderTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        assets.write("Shaders/Probe.fsh", kProbeFragment);
        assets.write("extra/shader/SolidColorShader.vsh", kSolidVertex);
        assets.write("extra/shader/SolidColorShader.fsh", kSolidFragment);
        assets.write("Shaders/Broken.fsh",
                     "varying vec4 v_color;\nvoid main() {\n    gl_FragColor = v_color\n}\n");
        assets.write("Shaders/Broken.vsh",
                     "attribute vec4 a_position;\nvoid main() { gl_Position = a_pos; }\n");
        assets.write("Shaders/Plain.vsh",
                     "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n");
        // Valid by itself, but it reads a varying that Plain.vsh does not declare. The mistake can
        // therefore show only when the two are linked.
        assets.write("Shaders/NeedsVarying.fsh",
                     "varying vec4 v_extra;\nvoid main() { gl_FragColor = v_extra; }\n");
        Files::instance().setDefaultRoots({assets.path()});
        // Lets "shader/SolidColorShader.vsh" be found at extra/shader/SolidColorShader.vsh under
        // the root.
        Files::instance().addSearchPath("extra");
    }
    void TearDown() override {
        Files::instance().setDefaultRoots({});
        Files::instance().resetSearchPaths();
        RenderTest::TearDown();
    }
    TemporaryFolder assets{"shaders"};
};

TEST_F(ShaderTest, FragmentFileWithTheStandardVertexTakesNamedUniforms) {
    GLProgram* program = GLProgram::createWithStandardVertex("Shaders/Probe.fsh");
    ASSERT_TRUE(program);
    GLProgramState* state = GLProgramState::create(program);
    state->setUniformVec2("resolution", {500, 250});
    state->setUniformFloat("blurRadius", 5.0f);
    // In GL, glUniform1i on a float uniform is an error and leaves the value at 0. Blue would then
    // come out as 128 instead of 178.
    state->setUniformInt("sampleNum", 20);  // an int given to a float uniform is converted
    QuadNode* node = QuadNode::create({0, 0, 50, 50}, kWhite);
    node->setProgramState(state);
    Scene* scene = Scene::create();
    scene->addChild(node);
    Director::instance().runWithScene(scene);
    Director::instance().mainLoop();
    // 500 / 1000 gives 128, 250 / 1000 gives 64, and 5 / 10 + 20 / 100 = 0.7 gives about 178.
    EXPECT_TRUE(near(framePixel(25, 25), {128, 64, 178, 255}));
    EXPECT_FALSE(logged("shader:"));
}

TEST_F(ShaderTest, SolidColourPairFromTheSearchPathsWithUniformsSetByCustomCommands) {
    GLProgram* program =
        GLProgram::createWithFiles("shader/SolidColorShader.vsh", "shader/SolidColorShader.fsh");
    ASSERT_TRUE(program);
    RefPtr<GLProgramState> state = GLProgramState::create(program);
    RefPtr<Texture2D> opaque = Texture2D::createWithImage(makeImage(1, 1, {{90, 90, 90, 255}}));
    RefPtr<RenderTexture> target = RenderTexture::create(200, 100);
    Quad a = rectQuad({0, 0, 60, 50}, kWhite), b = rectQuad({40, 0, 60, 50}, kWhite);
    auto command = [&](const Quad& q) {
        return commandFor(q, opaque.get(), 0, BlendFunc::additive(), state.get());
    };
    target->beginWithClear(0, 0, 0, 0);
    // Both quads share one program state, so its values have to change while the queue is being
    // drawn. Set directly at this point, the second pair of values would replace the first before
    // either quad was drawn.
    renderer->addCustom(0, [&] {
        state->setUniformInt("u_color_red", 255);
        state->setUniformInt("u_color_blue", 0);
    });
    renderer->addQuads(command(a));
    renderer->addCustom(0, [&] {
        state->setUniformInt("u_color_red", 0);
        state->setUniformInt("u_color_blue", 255);
    });
    renderer->addQuads(command(b));
    target->end();
    // No frame is open and flush is not called, yet the picture must already hold everything
    // queued between begin and end.
    Image picture = target->newImage();
    const int row = 100 - 1 - 25;
    EXPECT_TRUE(near(pixelOf(picture, 20, row), {255, 0, 0, 255}));
    // The quads cover x 0 to 60 and x 40 to 100. At x 50 both are present, and additive blending
    // sums red and blue while alpha stops at 255.
    EXPECT_TRUE(near(pixelOf(picture, 50, row), {255, 0, 255, 255}));
    EXPECT_TRUE(near(pixelOf(picture, 80, row), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixelOf(picture, 150, row), {0, 0, 0, 0}));
}

TEST_F(ShaderTest, StandardProgramWithMvpAppliesTheModelView) {
    GLProgramState* state = GLProgramState::createWithProgramName(kProgramPositionTextureColor);
    ASSERT_TRUE(state);
    AffineTransform shift;
    // Moves the quad from x 0..10 to x 100..110. The second probe makes sure that nothing is left
    // at the old place.
    shift.tx = 100;
    state->setModelView(shift);
    Quad quad = rectQuad({0, 0, 10, 10}, kGreen);
    const QuadCommand c = commandFor(quad, nullptr, 0, BlendFunc::premultipliedAlpha(), state);
    drawFrame({c});
    EXPECT_TRUE(near(framePixel(105, 5), kGreen));
    EXPECT_TRUE(near(framePixel(5, 5), kBlack));
}

TEST_F(ShaderTest, UnknownUniformIsLoggedOnceAndTheQuadStillDraws) {
    GLProgramState* state = GLProgramState::createWithProgramName(kProgramPositionTextureColorNoMvp);
    state->setUniformFloat("u_nothing", 1);
    Quad quad = rectQuad({0, 0, 10, 10}, kBlue);
    const QuadCommand c = commandFor(quad, nullptr, 0, BlendFunc::premultipliedAlpha(), state);
    drawFrame({c});
    // The second frame uses the same state again, which would repeat the message if it were logged
    // on each draw.
    drawFrame({c});
    EXPECT_TRUE(near(framePixel(5, 5), kBlue));
    EXPECT_EQ(std::count_if(
                  logLines.begin(), logLines.end(),
                  [](const std::string& l) { return l.find("no uniform u_nothing") != std::string::npos; }),
              1);
}

TEST_F(ShaderTest, FailuresGiveNullAndNameTheFile) {
    struct Case {
        const char* name;
        std::function<GLProgram*()> build;
        // Every part must occur in the log, so a message has to name both the file and the cause.
        std::vector<std::string> logParts;
    };
    const std::vector<Case> cases = {
        // The missing semicolon of line 3 shows at the brace of line 4: the precision line added in front
        // of the file does not shift the line numbers.
        {"fragment compile error",
         [] { return GLProgram::createWithStandardVertex("Shaders/Broken.fsh"); },
         {"cannot compile Shaders/Broken.fsh: ", ":4("}},
        {"vertex compile error",
         [] { return GLProgram::createWithFiles("Shaders/Broken.vsh", "Shaders/Probe.fsh"); },
         {"cannot compile Shaders/Broken.vsh: ", "a_pos"}},
        {"link error",
         [] { return GLProgram::createWithFiles("Shaders/Plain.vsh", "Shaders/NeedsVarying.fsh"); },
         {"cannot link Shaders/Plain.vsh + Shaders/NeedsVarying.fsh: ", "v_extra"}},
        {"missing file",
         [] { return GLProgram::createWithStandardVertex("Shaders/Missing.fsh"); },
         {"shader: Shaders/Missing.fsh not found"}},
        {"unknown cached name",
         [] {
             return GLProgramState::createWithProgramName("no such program")
                        ? GLProgramCache::instance().getProgram("x")
                        : nullptr;
         },
         {"no program named no such program"}},
    };
    for (const Case& c : cases) {
        // Without this, a message from an earlier case could satisfy a later one.
        logLines.clear();
        EXPECT_EQ(c.build(), nullptr) << c.name;
        for (const std::string& part : c.logParts)
            EXPECT_TRUE(logged(part)) << c.name << ": " << part;
    }
}

TEST_F(ShaderTest, NoRendererNoProgram) {
    Director::instance().setRenderer(nullptr);
    renderer.reset();
    EXPECT_EQ(GLProgram::createWithStandardVertex("Shaders/Probe.fsh"), nullptr);
    EXPECT_TRUE(logged("no GL renderer to build"));
    // The cache gives null even for a standard program name, since no program can be built without
    // a renderer.
    EXPECT_EQ(GLProgramCache::instance().getProgram(kProgramPositionTextureColorNoMvp), nullptr);
}

TEST_F(ShaderTest, ProgramOfAnEarlierRendererDrawsNothing) {
    RefPtr<GLProgramState> state =
        GLProgramState::create(GLProgram::createWithStandardVertex("Shaders/Probe.fsh"));
    ASSERT_TRUE(state);
    Director::instance().setRenderer(nullptr);
    renderer.reset();
    // The state and its program object live on through the RefPtr, but the GL program belonged to
    // the renderer that is gone. A new renderer does not make it usable again.
    renderer = GLRenderer::create(*context);
    Director::instance().setRenderer(renderer.get());
    EXPECT_FALSE(state->program()->usable());
    Quad quad = rectQuad({0, 0, 10, 10}, kWhite);
    const QuadCommand c = commandFor(quad, nullptr, 0, BlendFunc::premultipliedAlpha(), state.get());
    drawFrame({c});
    EXPECT_TRUE(near(framePixel(5, 5), kBlack));
    // The quad is skipped altogether. Falling back to the standard program would paint it white
    // and count one call.
    EXPECT_EQ(renderer->drawCalls(), 0);
}

}  // namespace
}  // namespace render_test
