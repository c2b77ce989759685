#pragma once
// The base layer chain of every scene: engine layer <- loadBanner <- Animations <- loadAd (+ Music).
//
// loadBanner carries the banner-scaling hooks, Animations the toolkit of ready-made node animations, the
// scene-wide touch gate and the scene switch, loadAd the interstitial overlay and (as its second base)
// the sound manager every scene plays its sounds through. Layers are made by createLayer() and belong to
// the scene graph; the chain's pointers are plain pointers to nodes of the same scene.
#include "bridge/load_ad.h"
#include "shell/layer_factory.h"
