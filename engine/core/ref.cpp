/*
 * Counts references to objects and to their weak flags; both delete themselves at zero, and the
 * pool merely postpones a release.
 */
#include "engine/core/ref.h"

#include <algorithm>
#include <cassert>

namespace engine {

Ref::~Ref() {
    if (weak_) {
        // Cleared first, since weak references may keep the flag.
        weak_->object_ = nullptr;
        weak_->release();
    }
}

void Ref::release() {
    assert(references_ > 0);
    if (--references_ == 0)
        delete this;
}

Ref* Ref::autorelease() {
    ReleasePool::instance().add(this);
    return this;
}

void WeakFlag::release() {
    if (--references_ == 0)
        delete this;
}

WeakFlag* WeakFlag::of(Ref* object) {
    if (!object->weak_)
        object->weak_ = new WeakFlag(object);
    // This reference is the caller's, besides the object's own.
    object->weak_->retain();
    return object->weak_;
}

ReleasePool& ReleasePool::instance() {
    static ReleasePool pool;
    return pool;
}

void ReleasePool::drain() {
    std::vector<Ref*> pending;
    // Destructors may autorelease during the loop, so it walks a detached list.
    pending.swap(objects_);
    for (Ref* object : pending)
        object->release();
}

bool ReleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace engine
