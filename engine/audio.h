#pragma once
// Audio: background music and sound effects.
//
//   auto& audio = engine::Audio::instance();
//   audio.initialise(!headless);                    // the host, once; false keeps every machine silent
//   audio.playBackgroundMusic("bg.mp3");            // looping; one music at a time
//   audio.setBackgroundMusicVolume(0);              // muted, still playing
//   unsigned id = audio.playEffect("sounds/selection.mp3");
//   audio.stopEffect(id);
//   audio.stopAllEffects();
//
// Files are asset names found through engine::Files' search paths. A missing file plays nothing and is
// logged once per name ("audio: sound file not found: NAME"); playEffect then answers 0.
//
// Two outputs: SDL2_mixer when a sound device opens (SDL_AUDIODRIVER picks the driver), a silent one
// otherwise (headless hosts, tests, machines without a sound card). Both keep the same state, because the
// state is kept here and not asked of the device: a one-shot music or effect ends when game time (the
// director's frames, not the wall clock) has run for the length its file's headers give (WAV, Ogg
// Vorbis/Opus, MP3); a file whose length cannot be read plays until it is stopped. Looping sounds play until
// stopped. Pausing stops a sound's clock. So a run's state and trace are the same on every machine.
//
// Trace events (the file exactly as the game passed it):
//   effect {file, loop}              every playEffect, also for a missing file
//   pause_effect / resume_effect / stop_effect {id}
//   pause_effects, resume_effects, stop_effects
//   effects_volume {value}
//   preload_effect / unload_effect {file}
//   music {op: "play", file, loop} | {op: "stop"} | {op: "pause"} | {op: "resume"} | {op: "volume", value}
//
// Main thread only. Going to the background and back is not audio's concern: the game's shell leaves
// sounds alone there. docs/audio.md has the details.
#include "engine/audio/audio.h"
