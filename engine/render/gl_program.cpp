/*
 * Compiles and links shader pairs into GL programs, records their active uniforms, and replays
 * stored uniform values into them at draw time. The factories gather source text and lead to
 * GLProgram::init(), which stamps the program with the live renderer's generation; that stamp
 * later decides whether the handle may be used or deleted. The cache shares programs by name,
 * while a program state holds a reference to one program and a map of values.
 * GLProgramState::apply() looks each value up in the program's uniform table, so the program must
 * be built and in use before it runs.
 */
#include "engine/render/gl_program.h"

#include <GLES2/gl2.h>

#include <vector>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/render/gl_renderer.h"

namespace engine {
namespace {

// The standard vertex shader, projecting with `matrix` (u_projection or u_mvp).
std::string standardVertex(const std::string& matrix) {
    // The matrix name is pasted in twice, in the declaration and in the product: "u_mvp" gives
    // `uniform mat4 u_mvp;` and `gl_Position = u_mvp * a_position;`.
    return "attribute vec4 a_position;\n"
           "attribute vec4 a_color;\n"
           "attribute vec2 a_texCoord;\n"
           "uniform mat4 " +
           matrix +
           ";\n"
           "varying vec4 v_color;\n"
           "varying vec2 v_texCoord;\n"
           "void main() {\n"
           "    gl_Position = " +
           matrix +
           " * a_position;\n"
           "    v_color = a_color;\n"
           "    v_texCoord = a_texCoord;\n"
           "}\n";
}

// Vertex colour and texel are both premultiplied, so their plain product is premultiplied too and
// needs no further alpha step.
const std::string kFragment = R"(precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

// ES 2 fragment shaders must state a float precision. Files that leave it out get mediump; "#line 1"
// keeps the driver's line numbers those of the file. Files with their own #version or #extension lines
// (which must come first) are taken as they are.
std::string withDefaultPrecision(const std::string& fragment) {
    if (fragment.find("precision") != std::string::npos || fragment.find("#version") != std::string::npos ||
        fragment.find("#extension") != std::string::npos)
        return fragment;
    return "precision mediump float;\n#line 1\n" + fragment;
}

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in this length, so 1 means an empty log just as 0 does.
    if (length <= 1)
        return "no message from the driver";
    std::string text(static_cast<size_t>(length), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    // The buffer has room for the terminator; cutting at the first null removes it before the loop
    // below trims trailing newlines and spaces.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Returns a shader the caller must delete, or 0 after logging. A shader that fails to compile is
// deleted here, once its message has been read, so 0 leaves the caller nothing to release.
GLuint compile(GLenum kind, const std::string& source, const std::string& name) {
    GLuint shader = glCreateShader(kind);
    if (!shader) {
        log("shader: cannot create a shader for %s", name.c_str());
        return 0;
    }
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        log("shader: cannot compile %s: %s", name.c_str(), infoLog(shader, false).c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

std::optional<std::string> readShaderFile(const std::string& file) {
    auto text = Files::instance().readText(file);
    if (!text)
        log("shader: %s not found", file.c_str());
    return text;
}

}  // namespace

// --- GLProgram

const std::string& GLProgram::standardVertexSource(bool withMvp) {
    // Both texts are built on the first call and live until the program exits, so the returned
    // references stay valid.
    static const std::string mvp = standardVertex("u_mvp"), noMvp = standardVertex("u_projection");
    return withMvp ? mvp : noMvp;
}
const std::string& GLProgram::standardFragmentSource() {
    return kFragment;
}

GLProgram* GLProgram::createWithSources(const std::string& vertexSource, const std::string& fragmentSource,
                                        const std::string& vertexName, const std::string& fragmentName) {
    return makeRef<GLProgram>(vertexSource, fragmentSource, vertexName, fragmentName);
}

GLProgram* GLProgram::createWithFiles(const std::string& vertexFile, const std::string& fragmentFile) {
    // Both files are read before either result is tested, so two missing files are both logged in
    // one attempt.
    auto vertex = readShaderFile(vertexFile);
    auto fragment = readShaderFile(fragmentFile);
    if (!vertex || !fragment)
        return nullptr;
    return createWithSources(*vertex, *fragment, vertexFile, fragmentFile);
}

GLProgram* GLProgram::createWithStandardVertex(const std::string& fragmentFile, bool withMvp) {
    auto fragment = readShaderFile(fragmentFile);
    if (!fragment)
        return nullptr;
    // The built-in vertex stage has no file name; its cache name stands in for one in the log
    // lines.
    return createWithSources(standardVertexSource(withMvp), *fragment,
                             withMvp ? kProgramPositionTextureColor : kProgramPositionTextureColorNoMvp,
                             fragmentFile);
}

bool GLProgram::init(const std::string& vertexSource, const std::string& fragmentSource,
                     const std::string& vertexName, const std::string& fragmentName) {
    name_ = vertexName + " + " + fragmentName;
    // Generation 0 means that no renderer is alive, and so there is no context to build in.
    generation_ = GLRenderer::liveGeneration();
    if (!generation_) {
        log("shader: no GL renderer to build %s", name_.c_str());
        return false;
    }
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, vertexName);
    if (!vertex)
        return false;
    GLuint fragment = compile(GL_FRAGMENT_SHADER, withDefaultPrecision(fragmentSource), fragmentName);
    if (!fragment) {
        // The vertex shader has already compiled by now and would leak if this exit did not delete
        // it.
        glDeleteShader(vertex);
        return false;
    }
    handle_ = glCreateProgram();
    glAttachShader(handle_, vertex);
    glAttachShader(handle_, fragment);
    // Attribute locations take effect at link time, so they must be bound before glLinkProgram.
    // They match the indices that GLRenderer::restoreState() passes to glVertexAttribPointer.
    glBindAttribLocation(handle_, 0, "a_position");
    glBindAttribLocation(handle_, 1, "a_color");
    glBindAttribLocation(handle_, 2, "a_texCoord");
    glLinkProgram(handle_);
    // A linked program no longer needs its shaders. Detaching them first lets the deletes free
    // them at once, whether or not the link succeeded.
    glDetachShader(handle_, vertex);
    glDetachShader(handle_, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(handle_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        log("shader: cannot link %s: %s", name_.c_str(), infoLog(handle_, true).c_str());
        glDeleteProgram(handle_);
        // A zero handle makes usable() false and keeps the destructor from deleting the program a
        // second time.
        handle_ = 0;
        return false;
    }

    GLint count = 0, longest = 0;
    glGetProgramiv(handle_, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(handle_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // GL reports the longest name with its terminator included. The minimum of 1 keeps the buffer
    // non-empty for a program without uniforms.
    std::vector<char> buffer(static_cast<size_t>(longest > 0 ? longest : 1) + 1);
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        GLsizei length = 0;
        glGetActiveUniform(handle_, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length,
                           &size, &type, buffer.data());
        std::string uniformName(buffer.data(), static_cast<size_t>(length));
        // GL lists an array under its first element, such as "weights[0]". Cutting at the bracket
        // stores it as "weights", whose location is that of element 0.
        if (auto bracket = uniformName.find('['); bracket != std::string::npos)
            uniformName.resize(bracket);
        uniforms_[uniformName] = {glGetUniformLocation(handle_, uniformName.c_str()), type};
    }
    // A uniform the program lacks leaves its location at -1, which drawBatch() tests before it
    // uploads a matrix.
    if (const Uniform* u = uniform("u_projection"))
        projectionLocation = u->location;
    if (const Uniform* u = uniform("u_mvp"))
        mvpLocation = u->location;
    if (const Uniform* u = uniform("u_texture")) {
        // glUniform1i writes to the program in use, so this one is bound for a moment. The
        // sampler's unit is kept in the program, and one assignment at build time is enough.
        glUseProgram(handle_);
        glUniform1i(u->location, 0);
        glUseProgram(0);
    }
    return true;
}

GLProgram::~GLProgram() {
    // Once the building renderer is gone, the same handle number may name another program in a
    // newer context; deleting it then would destroy the wrong object.
    if (handle_ && usable())
        glDeleteProgram(handle_);
}

bool GLProgram::usable() const {
    // Generations are not reused: a program from generation 1 stays unusable when none is alive
    // (0) and when renderer 2 takes over.
    return handle_ && generation_ == GLRenderer::liveGeneration();
}

const GLProgram::Uniform* GLProgram::uniform(const std::string& name) const {
    auto it = uniforms_.find(name);
    // The pointer leads into the map, which is filled during init(), and must not outlive the
    // program.
    return it == uniforms_.end() ? nullptr : &it->second;
}

// --- GLProgramCache

GLProgramCache& GLProgramCache::instance() {
    static GLProgramCache cache;
    return cache;
}

GLProgram* GLProgramCache::getProgram(const std::string& name) const {
    auto it = programs_.find(name);
    return it == programs_.end() ? nullptr : it->second.get();
}

void GLProgramCache::addProgram(GLProgram* program, const std::string& name) {
    // A null program removes the name from the cache. Replacing or removing an entry drops the
    // cache's reference alone, so states that hold the program keep it alive.
    if (program)
        programs_[name] = program;
    else
        programs_.erase(name);
}

// --- GLProgramState

GLProgramState* GLProgramState::create(GLProgram* program) {
    return makeRef<GLProgramState>(program);
}

GLProgramState* GLProgramState::createWithProgramName(const std::string& name) {
    GLProgram* program = GLProgramCache::instance().getProgram(name);
    if (!program) {
        log("shader: no program named %s", name.c_str());
        return nullptr;
    }
    return create(program);
}

bool GLProgramState::init(GLProgram* program) {
    // A null program is refused here because apply() uses program_ without a test.
    if (!program)
        return false;
    program_ = program;
    return true;
}

void GLProgramState::set(const std::string& name, Value value) {
    // An existing entry keeps its warned flag when its value changes, so setting a bad name every
    // frame still logs once.
    Entry& entry = values_[name];
    entry.value = value;
}

void GLProgramState::setUniformInt(const std::string& name, int value) {
    set(name, value);
}
void GLProgramState::setUniformFloat(const std::string& name, float value) {
    set(name, value);
}
void GLProgramState::setUniformVec2(const std::string& name, Vec2 value) {
    set(name, value);
}
void GLProgramState::setUniformVec4(const std::string& name, const Color4F& value) {
    set(name, value);
}

void GLProgramState::apply() {
    // The type the shader declares picks the GL call, and the stored alternative must fit it.
    // Values stay in the map after the upload, since another state may overwrite the same
    // program's uniforms before the next draw.
    for (auto& [name, entry] : values_) {
        const GLProgram::Uniform* u = program_->uniform(name);
        bool applied = false;
        if (u) {
            const int at = u->location;
            switch (u->type) {
                case GL_FLOAT:
                    if (auto* i = std::get_if<int>(&entry.value))
                        glUniform1f(at, static_cast<float>(*i));
                    if (auto* f = std::get_if<float>(&entry.value))
                        glUniform1f(at, *f);
                    applied = std::holds_alternative<int>(entry.value) ||
                              std::holds_alternative<float>(entry.value);
                    break;
                case GL_INT:
                case GL_BOOL:
                case GL_SAMPLER_2D:
                    if (auto* i = std::get_if<int>(&entry.value))
                        glUniform1i(at, *i);
                    // The cast truncates towards zero: 2.9 uploads 2, and for a bool uniform 0.5
                    // becomes 0, which is false.
                    if (auto* f = std::get_if<float>(&entry.value))
                        glUniform1i(at, static_cast<int>(*f));
                    applied = std::holds_alternative<int>(entry.value) ||
                              std::holds_alternative<float>(entry.value);
                    break;
                case GL_FLOAT_VEC2:
                    if (auto* v = std::get_if<Vec2>(&entry.value)) {
                        glUniform2f(at, v->x, v->y);
                        applied = true;
                    }
                    break;
                case GL_FLOAT_VEC4:
                    if (auto* c = std::get_if<Color4F>(&entry.value)) {
                        glUniform4f(at, c->r, c->g, c->b, c->a);
                        applied = true;
                    }
                    break;
                // Types with no matching alternative in Value, such as vec3 or a matrix, leave
                // applied false and end in the log line below.
                default:
                    break;
            }
        }
        // A failed value is tried again on each apply(), but warned silences it after the first
        // message.
        if (applied || entry.warned)
            continue;
        entry.warned = true;
        if (u)
            log("shader: uniform %s of %s has another type than the value set", name.c_str(),
                program_->name().c_str());
        else
            log("shader: %s has no uniform %s", program_->name().c_str(), name.c_str());
    }
}

}  // namespace engine
