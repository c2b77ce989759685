/*
 * Translates the SDL events waiting at the moment of the call into the host's own small event
 * list, keeping their order. It does not wait for input: an empty queue gives an empty list.
 * Events without a mapping are taken off the queue and dropped.
 */
#include "desktop/window_events.h"

#include <SDL.h>

namespace desktop {

WindowEvents pollEvents() {
    WindowEvents out;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        using Kind = WindowEvent::Kind;
        switch (e.type) {
            case SDL_QUIT:
                out.push_back({Kind::Quit, {}});
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    out.push_back(
                        {Kind::MouseDown, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}});
                break;
            // Motion is reported whether or not a button is held; the receiver has to know if a
            // touch is in progress.
            case SDL_MOUSEMOTION:
                out.push_back(
                    {Kind::MouseMove, {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT)
                    out.push_back(
                        {Kind::MouseUp, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}});
                break;
            // Acts on release: SDL repeats key-down events while a key is held, so one press gives
            // one Back.
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
                    e.key.keysym.sym == SDLK_AC_BACK)
                    out.push_back({Kind::Back, {}});
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    out.push_back({Kind::Hidden, {}});
                if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                    out.push_back({Kind::Shown, {}});
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace desktop
