/*
 * Keeps the process-wide application pointer, surface attributes and current view. A GLView stores
 * just its name and policy; its sizes are read from and written to the Director, so all views
 * share them.
 */
#include "engine/core/application.h"

#include "engine/core/director.h"

namespace engine {
namespace {
Application* theApplication = nullptr;
GLContextAttrs contextAttrs;
RefPtr<GLView> currentView;
}  // namespace

Application::Application() {
    theApplication = this;
}

Application::~Application() {
    // An application that has since been replaced by a newer one must not clear the newer one's
    // pointer.
    if (theApplication == this)
        theApplication = nullptr;
}

Application* Application::getInstance() {
    return theApplication;
}

// Static, so the attributes can be set and read with no Application object at hand.
void Application::setGLContextAttrs(const GLContextAttrs& attrs) {
    contextAttrs = attrs;
}

GLContextAttrs Application::getGLContextAttrs() {
    return contextAttrs;
}

GLView* GLView::create(const std::string& name) {
    return makeRef<GLView>(name);
}

bool GLView::init(const std::string& name) {
    name_ = name;
    return true;
}

Size GLView::getFrameSize() const {
    return Director::instance().getFrameSize();
}

void GLView::setFrameSize(float width, float height) {
    Director::instance().setFrameSize({width, height});
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // The policy is remembered for its getter but not passed on to the director.
    policy_ = policy;
    Director::instance().setDesignResolutionSize(width, height);
}

Size GLView::getDesignResolutionSize() const {
    return Director::instance().getWinSize();
}

GLView* GLView::current() {
    return currentView.get();
}

void GLView::setCurrent(GLView* view) {
    currentView = view;
}

}  // namespace engine
