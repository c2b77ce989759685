#pragma once
// The render module: OpenGL ES 2 drawing of the scene graph, headless or in a window.
//
//   auto context = engine::HeadlessContext::create(1920, 1080);      // or engine::WindowContext::create({})
//   auto renderer = engine::GLRenderer::create(*context);             // context current; null on failure
//   auto& director = engine::Director::instance();
//   director.setFrameSize({1920, 1080});                               // the 960 x 640 design is stretched
//   director.setRenderer(renderer.get());
//   while (!director.hasEnded()) { director.mainLoop(); context->present(); }
//   director.setRenderer(nullptr);                                     // then renderer, then context go
//
// context.h         HeadlessContext (EGL surfaceless) and WindowContext (SDL2), one Context interface.
// gl_renderer.h     GLRenderer: the sorted, batched command queue, blending, colour masks, read-back.
// gl_program.h      GLProgram, GLProgramCache (standard programs by name), GLProgramState (uniforms).
// render_texture.h  RenderTexture: draw nodes off screen, read pixels back during the pass.
// capture.h         captureScreen(callback, fileName): the next frame as a PNG in the writable directory.
//
// Shader conventions (attribute and uniform names) are in gl_program.h; docs/render.md has the rest.
#include "engine/render/capture.h"
#include "engine/render/context.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_texture.h"
