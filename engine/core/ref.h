#pragma once
// Object lifetime: intrusive reference counts and a release pool drained once per frame.
//
// A new object starts with one reference. Factories (`create`) hand that reference to the release pool
// (`autorelease`), so the object lives until the end of the frame unless something retains it: a parent
// node keeps its children, a running action its target, a `RefPtr` member whatever it points at.
// `WeakRef` observes an object without keeping it: it reads null once the object is destroyed, which is
// how every deferred callback bound to a node learns that the node is gone.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class Ref {
  public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++references_; }
    // Drops one reference; the object deletes itself when none is left.
    void release();
    // Hands one reference to the release pool: it is released when the pool drains at the end of the frame.
    Ref* autorelease();
    uint32_t referenceCount() const { return references_; }

  protected:
    Ref() = default;
    virtual ~Ref();

  private:
    friend class WeakFlag;
    uint32_t references_ = 1;
    class WeakFlag* weak_ = nullptr;
};

// Shared between an object and the weak references to it; outlives the object while weak references exist.
class WeakFlag {
  public:
    static WeakFlag* of(Ref* object);
    bool alive() const { return object_ != nullptr; }
    Ref* object() const { return object_; }
    void retain() { ++references_; }
    void release();  // out of line: deletes itself with the last reference

  private:
    friend class Ref;
    explicit WeakFlag(Ref* object) : object_(object) {}
    Ref* object_;
    uint32_t references_ = 1;  // the object's own
};

// Strong pointer: retains what it holds.
template <class T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {  // NOLINT: implicit by design
        if (p_)
            p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~RefPtr() { reset(); }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() {
        if (p_)
            std::exchange(p_, nullptr)->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }

  private:
    T* p_ = nullptr;
};

// Weak pointer: null once the object is destroyed. Cheap to copy.
template <class T>
class WeakRef {
  public:
    WeakRef() = default;
    WeakRef(T* p) : flag_(p ? WeakFlag::of(p) : nullptr) {}  // NOLINT: implicit by design
    WeakRef(const WeakRef& o) : flag_(o.flag_) {
        if (flag_)
            flag_->retain();
    }
    WeakRef& operator=(WeakRef o) noexcept {
        std::swap(flag_, o.flag_);
        return *this;
    }
    ~WeakRef() {
        if (flag_)
            flag_->release();
    }
    T* get() const { return flag_ && flag_->alive() ? static_cast<T*>(flag_->object()) : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

  private:
    WeakFlag* flag_ = nullptr;
};

// The release pool. The director drains it once at the end of every frame.
class ReleasePool {
  public:
    static ReleasePool& instance();
    void add(Ref* object) { objects_.push_back(object); }
    // Releases every object handed over so far (objects autoreleased while draining wait for the next drain).
    void drain();
    bool contains(const Ref* object) const;
    size_t size() const { return objects_.size(); }

  private:
    std::vector<Ref*> objects_;
};

// The factory convention: construct without throwing, run `init(args...)`, autorelease; null on failure.
template <class T, class... Args>
T* makeRef(Args&&... args) {
    T* object = new (std::nothrow) T();
    if (!object)
        return nullptr;
    if (!object->init(std::forward<Args>(args)...)) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace engine
