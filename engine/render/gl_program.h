#pragma once
// Shader programs, the program cache and program states (a program with uniform values).
//
// Every program binds the vertex attributes by their standard names and locations:
//   a_position  location 0  vec2 (or vec4: z 0, w 1), design points
//   a_color     location 1  vec4, premultiplied, 0..1
//   a_texCoord  location 2  vec2, v = 0 is the picture's top row
// The renderer sets these uniforms when a program declares them:
//   u_projection  mat4       design points to clip space for the target being drawn
//   u_mvp         mat4       u_projection times the program state's model-view (identity by default)
//   u_texture     sampler2D  the quad's texture, unit 0 (a 1x1 white texture for plain colour)
// The standard vertex shaders pass v_color (vec4) and v_texCoord (vec2) on: a fragment shader paired with
// them reads those two varyings. A fragment shader without a precision statement gets mediump.
//
//   GLProgram* blur = GLProgram::createWithStandardVertex("Shaders/Blur.fsh");   // null on any failure
//   GLProgramState* state = GLProgramState::create(blur);
//   state->setUniformVec2("resolution", {w, h});
//   node->setProgramState(state);
//
// Programs are GL objects of the renderer's context: building one needs a live GLRenderer, and a program
// built for an earlier renderer draws nothing. Compile and link errors are logged with the file name and
// the driver's message.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "engine/core/renderer.h"

namespace engine {

// Names of the standard programs in the cache.
inline constexpr const char* kProgramPositionTextureColor = "position_texture_color";  // u_mvp
inline constexpr const char* kProgramPositionTextureColorNoMvp =
    "position_texture_color_no_mvp";  // u_projection

class GLProgram : public Ref {
  public:
    // `name` appears in log lines (a file name, or a label for built-in sources).
    static GLProgram* createWithSources(const std::string& vertexSource, const std::string& fragmentSource,
                                        const std::string& vertexName, const std::string& fragmentName);
    // Both files are found through the asset search paths.
    static GLProgram* createWithFiles(const std::string& vertexFile, const std::string& fragmentFile);
    // The fragment file paired with the standard vertex shader (with or without u_mvp).
    static GLProgram* createWithStandardVertex(const std::string& fragmentFile, bool withMvp = false);

    static const std::string& standardVertexSource(bool withMvp);
    static const std::string& standardFragmentSource();

    ~GLProgram() override;

    struct Uniform {
        int location = -1;
        unsigned type = 0;  // GL type (GL_FLOAT, GL_INT, GL_FLOAT_VEC2, GL_SAMPLER_2D ...)
    };
    // Null when the program has no active uniform of that name.
    const Uniform* uniform(const std::string& name) const;
    unsigned handle() const { return handle_; }
    const std::string& name() const { return name_; }
    // Built for the renderer that is alive now.
    bool usable() const;

    // The renderer's bookkeeping: which projection was last uploaded.
    uint64_t projectionSerial = 0;
    int projectionLocation = -1, mvpLocation = -1;

    GLProgram() = default;  // use the factories
    bool init(const std::string& vertexSource, const std::string& fragmentSource,
              const std::string& vertexName, const std::string& fragmentName);

  private:
    unsigned handle_ = 0;
    uint64_t generation_ = 0;
    std::string name_;
    std::map<std::string, Uniform> uniforms_;
};

// Programs by name. The renderer fills in the standard ones and empties the cache when it goes.
class GLProgramCache {
  public:
    static GLProgramCache& instance();
    GLProgram* getProgram(const std::string& name) const;
    void addProgram(GLProgram* program, const std::string& name);
    void clear() { programs_.clear(); }

  private:
    std::map<std::string, RefPtr<GLProgram>> programs_;
};

// A program with uniform values, applied each time the renderer draws with it. Values set by a custom
// command take effect for the quads drawn after that command. A value whose GL type differs is converted
// (an int to a float uniform and back); an unknown name or shape is logged once and skipped.
//
// Ownership: the state keeps its program alive; nodes keep their state (Node::setProgramState).
class GLProgramState : public ProgramState {
  public:
    static GLProgramState* create(GLProgram* program);
    // A new state on a cached program; null when the cache has no program of that name.
    static GLProgramState* createWithProgramName(const std::string& name);
    bool init(GLProgram* program);

    void setUniformInt(const std::string& name, int value) override;
    void setUniformFloat(const std::string& name, float value) override;
    void setUniformVec2(const std::string& name, Vec2 value) override;
    void setUniformVec4(const std::string& name, const Color4F& value);
    // The model-view part of u_mvp (programs with the MVP matrix only).
    void setModelView(const AffineTransform& transform) { modelView_ = transform; }
    const AffineTransform& modelView() const { return modelView_; }

    GLProgram* program() const { return program_.get(); }
    // Uploads every uniform value to the program (which must be in use). The renderer calls this.
    void apply();

    GLProgramState() = default;  // use create()

  private:
    using Value = std::variant<int, float, Vec2, Color4F>;
    struct Entry {
        Value value;
        bool warned = false;
    };
    void set(const std::string& name, Value value);
    RefPtr<GLProgram> program_;
    std::map<std::string, Entry> values_;
    AffineTransform modelView_;
};

}  // namespace engine
