#pragma once
// The bridge's JNI path: the Java side of the engine's static-Java-call facility on a real Java VM, and
// (native_method.cpp) the native method "CPPNativeCallHandler" of com.Velkoro.LullabyLane.AndroidNDKHelper.
//
//   JavaVM* vm = ...;                     // the process's VM (JNI_OnLoad hands it over)
//   installJniJavaSide(vm);               // SendMessageWithParams now calls RecieveCppMessage in Java
//
// Loading the game as a library from Java does the installing: System.loadLibrary("lullaby") runs
// JNI_OnLoad_lullaby (the game linked into the program) and installs the side on that VM.
//
// Strings cross as UTF-16 both ways (java_text.h): Java's modified UTF-8 is not UTF-8.
// Threads: a call from a thread the VM does not know attaches it for the call and detaches it after.
#include <jni.h>

#include <string>

#include "engine/platform.h"

class JniJavaSide : public engine::JavaSide {
  public:
    explicit JniJavaSide(JavaVM* vm) : vm_(vm) {}

    // Only the bridge's shape of call is supported: a static void method taking one String. Any other
    // signature is refused (false) rather than called with the wrong arguments.
    bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                              const std::string& signature, const std::string& stringArg) override;

    JavaVM* vm() const { return vm_; }

  private:
    JavaVM* vm_;
};

// Installs a JniJavaSide on `vm` as the facility's Java side.
void installJniJavaSide(JavaVM* vm);

// A Java string as UTF-8 ("" for null).
std::string utf8FromJavaString(JNIEnv* env, jstring text);
