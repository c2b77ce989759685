#pragma once
// The storage module: the persisted settings and the files the game writes.
//
//   auto& settings = engine::Settings::instance();
//   settings.open(engine::Files::instance().writablePath() + engine::Settings::kFileName);  // the host, once
//   settings.setBoolForKey("soundState", true);           // saved now, in its own transaction
//   int level = settings.getIntegerForKey("cLevel", 0);   // the default when missing or of another kind
//
//   std::string target = engine::writablePathFor("adImage.png");  // "" for "../x", "/etc/x", "a/b"
//   if (!target.empty()) engine::writeFileAtomically(target, bytes);  // old file kept until the new is whole
//
// settings.h: the key-value store, its file, its fallbacks (memory, damaged file) and type conversions.
// writable.h: file-name checks for the writable directory and atomic whole-file writes.
#include "engine/storage/settings.h"
#include "engine/storage/writable.h"
