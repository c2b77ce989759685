// The bridge's JNI path inside a real Java VM: the game calls RecieveCppMessage of the Java class, the Java
// class calls the game's exported native method, and text crosses as Java strings both ways.
#include <gmock/gmock.h>
#include <jni.h>

#include <dlfcn.h>

#include <string>
#include <thread>
#include <vector>

#include "bridge/jni/jni_java_side.h"
#include "bridge/ndk_helper.h"
#include "bridge_fixture.h"
#include "engine/storage.h"

namespace {

// A global test environment starts one Java VM for the whole process, and the tests pass texts
// through it both ways. A message from the game goes through JavaCalls and the JNI side to the
// static RecieveCppMessage, and takeReceived fetches what arrived there. A text from Java goes
// through the class's `send` to the native method and then, on the next frame, to a registered
// callback. The VM, its environment pointer and the class reference are set once and shared by the
// tests.
constexpr const char* kHelperClass = "com/Velkoro/LullabyLane/AndroidNDKHelper";

JavaVM* vm = nullptr;
// Valid only on the thread that created the VM, which is the one running the tests.
JNIEnv* env = nullptr;
jclass helper = nullptr;  // a global reference

class JavaVirtualMachine : public ::testing::Environment {
  public:
    void SetUp() override {
        // The option below points into this string's buffer, so it must live until
        // JNI_CreateJavaVM returns.
        std::string classPath = std::string("-Djava.class.path=") + LULLABY_JAVA_CLASSES;
        JavaVMOption options[] = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},  // the VM checks every JNI call the bridge makes
            {const_cast<char*>("-Xmx64m"), nullptr},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_10;
        args.nOptions = static_cast<jint>(std::size(options));
        args.options = options;
        // An option the VM does not know makes the start fail instead of being skipped.
        args.ignoreUnrecognized = JNI_FALSE;
        ASSERT_EQ(JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args), JNI_OK);
        // Loading the class runs its System.loadLibrary("lullaby"), which installs the JNI side.
        jclass local = env->FindClass(kHelperClass);
        // Prints the Java error, such as a library that did not load, before the assertion ends
        // SetUp.
        if (!local)
            env->ExceptionDescribe();
        ASSERT_NE(local, nullptr);
        // The local reference from FindClass is tied to this thread and frame; a global one stays
        // valid until TearDown deletes it.
        helper = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    }
    void TearDown() override {
        // SetUp leaves at its first failed assertion, so the class or the VM may still be null.
        if (helper)
            env->DeleteGlobalRef(helper);
        if (vm)
            vm->DestroyJavaVM();
    }
};

// GoogleTest takes ownership of the environment and deletes it, so nothing here does.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new JavaVirtualMachine);

std::u16string utf16Of(JNIEnv* e, jstring text) {
    jsize length = e->GetStringLength(text);
    std::u16string out(static_cast<size_t>(length), u'\0');
    // Copies the UTF-16 units as they are, so NULs and lone surrogate halves survive, and there is
    // no buffer to release.
    e->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(out.data()));
    return out;
}

// Everything RecieveCppMessage got since the last look, as the Java strings' UTF-16.
std::vector<std::u16string> takeReceived() {
    jmethodID take = env->GetStaticMethodID(helper, "takeReceived", "()[Ljava/lang/String;");
    auto all = static_cast<jobjectArray>(env->CallStaticObjectMethod(helper, take));
    std::vector<std::u16string> texts;
    // With an exception pending, most JNI calls are not allowed and `all` cannot be used, so this
    // check precedes GetArrayLength.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        ADD_FAILURE() << "takeReceived threw";
        return texts;
    }
    jsize count = env->GetArrayLength(all);
    for (jsize i = 0; i < count; ++i) {
        auto text = static_cast<jstring>(env->GetObjectArrayElement(all, i));
        if (env->ExceptionCheck())
            break;
        texts.push_back(utf16Of(env, text));
        // The main thread was not entered from Java, so local references would pile up until the
        // VM ends if they were not deleted.
        env->DeleteLocalRef(text);
    }
    env->DeleteLocalRef(all);
    return texts;
}

std::u16string ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Java hands `text` (UTF-16) to the game through its own call of the native method.
void javaSends(const std::u16string& text) {
    jmethodID send = env->GetStaticMethodID(helper, "send", "(Ljava/lang/String;)V");
    // NewString takes a length, so a NUL or a lone surrogate half inside the text reaches Java
    // unchanged.
    jstring json =
        env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
    env->CallStaticVoidMethod(helper, send, json);
    env->DeleteLocalRef(json);
    // A failure leaves just this helper; the calling test goes on.
    ASSERT_FALSE(env->ExceptionCheck());
}

// A layer that sends back what it receives, under "echoed".
class Echo : public bridgetest::Receiver {
  public:
    static Echo* create() { return engine::makeRef<Echo>(); }
    void echo(engine::Node* sender, engine::Ref* params) {
        // Notes the call first, so a test can check both what arrived and what went back.
        first(sender, params);
        SendMessageWithParams("echoed", params);
    }
};

class Jvm : public bridgetest::BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();  // records by default; these tests talk to the VM instead
        installJniJavaSide(vm);
        // The received texts are kept in the Java class, which outlives each test, so leftovers
        // are thrown away here.
        takeReceived();
        echo = Echo::create();
        stage(echo);
    }
    Echo* echo = nullptr;
};

TEST(JvmLoad, TheNativeMethodIsExportedAndLoadingTheClassInstallsTheJniSide) {
    // The VM finds the native method by this exact symbol name, so renaming or hiding the function
    // would break the call from Java.
    EXPECT_NE(dlsym(RTLD_DEFAULT, "Java_com_Velkoro_LullabyLane_AndroidNDKHelper_CPPNativeCallHandler"),
              nullptr);
    // This checks the side left by loading the class. It relies on running before the Jvm tests,
    // whose fixture replaces that side; GoogleTest runs suites in definition order unless told to
    // shuffle.
    auto side = std::dynamic_pointer_cast<JniJavaSide>(engine::JavaCalls::side());
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->vm(), vm);
}

TEST_F(Jvm, SentMessagesArriveInJavaAsAsciiText) {
    SendMessageWithParams("hideAd", nullptr);
    auto* params = engine::Dictionary::create();
    params->setObject(engine::String::create("\xF0\x9F\x8D\xBC caf\xC3\xA9"), "word");
    SendMessageWithParams("x", params);
    std::vector<std::u16string> got = takeReceived();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], ascii(R"({"calling_method_name":"hideAd"})"));
    EXPECT_EQ(
        got[1],
        ascii(R"({"calling_method_name":"x","calling_method_params":{"word":"\uD83C\uDF7C caf\u00E9"}})"));
    // Pure ASCII has the same bytes in UTF-8 and in the modified UTF-8 of JNI, so the text cannot
    // change on the way.
    for (char16_t c : got[1])
        EXPECT_LT(c, 0x80);
}

TEST_F(Jvm, TextBeyondU_FFFFFromJavaSourceIsParsedAndGoesBackEscaped) {
    NDKHelper::AddSelector("g", "echo", &Echo::echo, echo);
    jmethodID sendBottle = env->GetStaticMethodID(helper, "sendBottle", "()V");
    env->CallStaticVoidMethod(helper, sendBottle);
    ASSERT_FALSE(env->ExceptionCheck());
    frames(1);
    ASSERT_EQ(echo->calls.size(), 1u);
    auto* params = dynamic_cast<engine::Dictionary*>(echo->calls[0].params.get());
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->objectForKeyAs<engine::String>("word")->getString(), "\xF0\x9F\x8D\xBC caf\xC3\xA9");
    EXPECT_THAT(
        takeReceived(),
        ::testing::ElementsAre(ascii(
            R"({"calling_method_name":"echoed","calling_method_params":{"word":"\uD83C\uDF7C caf\u00E9"}})")));
}

TEST_F(Jvm, AStringHalfWithoutItsPartnerArrivesAsAReplacementCharacter) {
    NDKHelper::AddSelector("g", "echo", &Echo::echo, echo);
    javaSends(u"{\"calling_method_name\":\"echo\",\"calling_method_params\":[\"a" +
              std::u16string(1, char16_t(0xD83C)) + u"\"]}");
    frames(1);
    ASSERT_EQ(echo->calls.size(), 1u);
    auto* params = dynamic_cast<engine::Array*>(echo->calls[0].params.get());
    ASSERT_NE(params, nullptr);
    // The half became U+FFFD, the bytes EF BF BD, and the rest of the message was still parsed.
    EXPECT_EQ(params->objectAtIndexAs<engine::String>(0)->getString(), "a\xEF\xBF\xBD");
}

TEST_F(Jvm, ANulCharacterFromJavaIsBadJsonNotACutShortText) {
    NDKHelper::AddSelector("g", "echo", &Echo::echo, echo);
    ::testing::internal::CaptureStderr();
    javaSends(u"{\"calling_method_name\":\"echo\",\"calling_method_params\":\"a" + std::u16string(1, u'\0') +
              u"b\"}");
    std::string errors = ::testing::internal::GetCapturedStderr();
    // JSON forbids a raw control character in a string. Had the text been cut at the NUL, the
    // parser would have met the end of input instead and reported something else.
    EXPECT_THAT(errors, ::testing::MatchesRegex("error: on line 1: [^\n]*control character[^\n]*\n"));
    frames(1);
    EXPECT_TRUE(echo->calls.empty());
}

TEST_F(Jvm, TheBannerSizeReportAnswersHideAdBeforeJavaRegainsControl) {
    engine::Director::instance().setFrameSize({2880, 1920});
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", &Echo::echo, echo);
    javaSends(
        ascii(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"120"}})"));
    // Read before any frame runs, so hideAd must have gone out while Java's own call was still in
    // progress.
    EXPECT_THAT(takeReceived(), ::testing::ElementsAre(ascii(R"({"calling_method_name":"hideAd"})")));
    EXPECT_EQ(engine::Settings::instance().getIntegerForKey("adData", 0), 120);
    EXPECT_TRUE(engine::Settings::instance().getBoolForKey("scaleY", false));
    frames(1);
    EXPECT_TRUE(echo->calls.empty());
}

TEST_F(Jvm, AMissingClassOrMethodIsNotFoundAndLeavesNoPendingException) {
    const char* signature = "(Ljava/lang/String;)V";
    EXPECT_FALSE(
        engine::JavaCalls::callStaticVoidMethod("com/Velkoro/Missing", "RecieveCppMessage", signature, "{}"));
    // A failed lookup leaves a Java exception pending, which would upset the next JNI call unless
    // the bridge clears it.
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_FALSE(engine::JavaCalls::callStaticVoidMethod(kHelperClass, "NoSuchMethod", signature, "{}"));
    EXPECT_FALSE(env->ExceptionCheck());
    // Methods are looked up by name and signature together, so the right name with (I)V is not
    // found either.
    EXPECT_FALSE(engine::JavaCalls::callStaticVoidMethod(kHelperClass, "RecieveCppMessage", "(I)V", "{}"));
    EXPECT_TRUE(takeReceived().empty());
}

TEST_F(Jvm, AJavaExceptionIsClearedAndLogged) {
    ::testing::internal::CaptureStderr();
    SendMessageWithParams("throwInJava", nullptr);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(errors, ::testing::HasSubstr("IllegalStateException: asked to throw"));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(logged("jni: com/Velkoro/LullabyLane/AndroidNDKHelper.RecieveCppMessage threw"));
    SendMessageWithParams("hideAd", nullptr);
    // One text is expected: hideAd got through after the exception, and the message that threw was
    // not kept.
    EXPECT_EQ(takeReceived().size(), 1u);
}

TEST_F(Jvm, AThreadTheVmDoesNotKnowIsAttachedForTheCall) {
    auto side = std::dynamic_pointer_cast<JniJavaSide>(engine::JavaCalls::side());
    ASSERT_NE(side, nullptr);
    bool called = false;
    std::thread worker([&] {
        called = side->callStaticVoidMethod(kHelperClass, "RecieveCppMessage", "(Ljava/lang/String;)V",
                                            R"({"calling_method_name":"fromAWorker"})");
        JNIEnv* after = nullptr;
        // The worker must be detached again after the call, because DestroyJavaVM waits for
        // attached non-daemon threads.
        EXPECT_EQ(vm->GetEnv(reinterpret_cast<void**>(&after), JNI_VERSION_1_6), JNI_EDETACHED);
    });
    // Joining first makes the worker's write to `called` visible here.
    worker.join();
    EXPECT_TRUE(called);
    EXPECT_THAT(takeReceived(), ::testing::ElementsAre(ascii(R"({"calling_method_name":"fromAWorker"})")));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    (void)registered;
    // The environment was registered during static initialisation, so the VM starts in here before
    // the first test and ends after the last.
    return RUN_ALL_TESTS();
}
