#pragma once
// The platform module: what the game asks of the device around it.
//
//   engine::openURL("https://example.org/privacy");   // traced as `url`; handed to the system opener only
//   engine::setOpenUrlsWithSystem(true);               // when the host switches this on (desktop)
//
//   // The bridge's outgoing call into the application's Java layer:
//   bool found = engine::JavaCalls::callStaticVoidMethod("com/example/Helper", "receive",
//                                                        "(Ljava/lang/String;)V", messageText);
//   // Tests and the desktop host replace the Java side:
//   engine::JavaCalls::setSide(std::make_shared<MyJavaSide>());
//   engine::JavaCalls::setSide(nullptr);  // back to the default recording side
//
// url_opener.h: openURL and its host switches. java_side.h: JavaSide (the replaceable other end),
// RecordingJavaSide (the default on the desktop) and JavaCalls (the facility the bridge calls).
#include "engine/platform/java_side.h"
#include "engine/platform/url_opener.h"
