#pragma once
// Calling a static Java method with one string: how the game talks to the application's Java layer.
//
// The facility, JavaCalls, finds a class and a static method by name and signature and calls it. It does
// so through the current Java side, a replaceable object: on a device the side is the Java virtual
// machine (attach the thread, find the class, find the method, make a Java string, call, drop the local
// references); on the desktop no virtual machine runs, and the host installs a side that stands in for the
// application's Java layer. Tests install their own. The default side records every call and answers
// nothing.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class JavaSide {
  public:
    virtual ~JavaSide() = default;
    // Calls the static method `methodName` with JNI signature `signature` (e.g. "(Ljava/lang/String;)V") on
    // the class `className` (slash-separated, e.g. "com/example/Helper") with `stringArg` as its one
    // argument. Synchronous: the method has returned when this returns. False when the class or the method
    // was not found (nothing was called).
    virtual bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                      const std::string& signature, const std::string& stringArg) = 0;
};

// The default desktop side: keeps every call in order and never calls back into the game.
class RecordingJavaSide : public JavaSide {
  public:
    struct Call {
        std::string className;
        std::string methodName;
        std::string signature;
        std::string argument;
        bool operator==(const Call&) const = default;
    };

    bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                              const std::string& signature, const std::string& stringArg) override;
    std::vector<Call> calls() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

// The facility. Who keeps the side alive: the facility holds the current side by shared handle; a call in
// progress keeps the side it started with even if another side is installed meanwhile.
class JavaCalls {
  public:
    // False when the side found no such class or method; then nothing was called.
    static bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                     const std::string& signature, const std::string& stringArg);
    // Installs `side`; null puts back a fresh default recording side.
    static void setSide(std::shared_ptr<JavaSide> side);
    static std::shared_ptr<JavaSide> side();
};

}  // namespace engine
