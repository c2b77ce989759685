/*
 * Carries one string from native code to a static Java method and copies Java strings back,
 * converting between UTF-8 and UTF-16 on the way. A call passes a signature check, gets a JNIEnv
 * for its thread, looks up class and method, then runs; a failed lookup clears the Java exception
 * and gives false. The ThreadEnv outlives the local references made during the call, so a thread
 * attached for it is detached last.
 */
#include "bridge/jni/jni_java_side.h"

#include <memory>

#include "bridge/java_text.h"
#include "engine/core.h"

namespace {
constexpr const char* kStringArgumentSignature = "(Ljava/lang/String;)V";

// The calling thread's JNIEnv, attaching the thread for the length of one call when the VM does not know it.
class ThreadEnv {
  public:
    explicit ThreadEnv(JavaVM* vm) : vm_(vm) {
        jint state = vm_->GetEnv(reinterpret_cast<void**>(&env_), JNI_VERSION_1_6);
        if (state == JNI_EDETACHED) {
            attached_ = vm_->AttachCurrentThread(reinterpret_cast<void**>(&env_), nullptr) == JNI_OK;
            if (!attached_)
                env_ = nullptr;
        } else if (state != JNI_OK) {
            env_ = nullptr;
        }
    }
    ~ThreadEnv() {
        // Detaches only what this object attached: a thread the VM already knew must keep its
        // attachment, since code further up its stack may still use JNI.
        if (attached_)
            vm_->DetachCurrentThread();
    }
    ThreadEnv(const ThreadEnv&) = delete;
    ThreadEnv& operator=(const ThreadEnv&) = delete;
    JNIEnv* get() const { return env_; }

  private:
    JavaVM* vm_;
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
};

jstring javaStringFromUtf8(JNIEnv* env, const std::string& text) {
    std::u16string utf16 = utf16FromUtf8(text);
    // The length counts UTF-16 units, so a U+0000 inside the text survives. On null an exception
    // is pending, which the caller clears.
    return env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
}
}  // namespace

bool JniJavaSide::callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                       const std::string& signature, const std::string& stringArg) {
    if (signature != kStringArgumentSignature) {
        engine::log("jni: only %s methods can be called, not %s", kStringArgumentSignature,
                    signature.c_str());
        return false;
    }
    ThreadEnv thread(vm_);
    JNIEnv* env = thread.get();
    if (!env) {
        engine::log("jni: this thread cannot reach the Java VM");
        return false;
    }
    jclass javaClass = env->FindClass(className.c_str());
    if (!javaClass) {
        // A failed lookup leaves an exception pending, and most JNI functions may not be called
        // until it is cleared.
        env->ExceptionClear();
        return false;
    }
    bool called = false;
    jmethodID method = env->GetStaticMethodID(javaClass, methodName.c_str(), signature.c_str());
    if (!method) {
        env->ExceptionClear();
    } else if (jstring argument = javaStringFromUtf8(env, stringArg)) {
        env->CallStaticVoidMethod(javaClass, method, argument);
        if (env->ExceptionCheck()) {
            engine::log("jni: %s.%s threw", className.c_str(), methodName.c_str());
            env->ExceptionDescribe();  // to stderr; also clears it
        }
        env->DeleteLocalRef(argument);
        // True means the method was called, even if it threw.
        called = true;
    } else {
        env->ExceptionClear();  // out of memory in the VM
    }
    // On a thread that stays attached, native code may not return to Java for long, so local
    // references would pile up.
    env->DeleteLocalRef(javaClass);
    return called;
}

void installJniJavaSide(JavaVM* vm) {
    engine::JavaCalls::setSide(std::make_shared<JniJavaSide>(vm));
}

std::string utf8FromJavaString(JNIEnv* env, jstring text) {
    if (!text)
        return {};
    jsize length = env->GetStringLength(text);
    std::u16string utf16(static_cast<size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(utf16.data()));
    return utf8FromUtf16(utf16);
}
