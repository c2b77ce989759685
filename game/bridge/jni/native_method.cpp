// The native side of com.Velkoro.LullabyLane.AndroidNDKHelper: what the Java layer calls.
#include <jni.h>

#include "bridge/jni/jni_java_side.h"
#include "bridge/ndk_helper.h"

// The Java layer hands over one message as JSON text, on the engine's main thread.
extern "C" JNIEXPORT void JNICALL
Java_com_Velkoro_LullabyLane_AndroidNDKHelper_CPPNativeCallHandler(JNIEnv* env, jclass, jstring json) {
    NDKHelper::ReceiveMessageText(utf8FromJavaString(env, json));
}

// System.loadLibrary("lullaby") from Java finds the game linked into the program by this symbol, and the
// bridge's outgoing calls go to that VM from then on.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad_lullaby(JavaVM* vm, void*) {
    installJniJavaSide(vm);
    return JNI_VERSION_1_8;
}
