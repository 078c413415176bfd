// Reference counting and the per-frame autorelease pool.
#include "engine/base/Ref.h"

#include <cassert>
#include <vector>

namespace eng {

Ref::~Ref() = default;

void Ref::release() {
    assert(refs_ > 0 && "release() on an object with no references left");
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

struct AutoreleasePool::Impl {
    std::vector<Ref*> objects;
};

AutoreleasePool& AutoreleasePool::instance() {
    // Never destroyed: objects may still be autoreleased while statics are torn down.
    static AutoreleasePool* pool = [] {
        auto* p = new AutoreleasePool();
        p->impl_ = new Impl();
        return p;
    }();
    return *pool;
}

void AutoreleasePool::add(Ref* object) {
    if (object) impl_->objects.push_back(object);
}

void AutoreleasePool::drain() {
    // Releasing may run destructors that autorelease again; those wait for the next drain.
    std::vector<Ref*> batch;
    batch.swap(impl_->objects);
    for (Ref* object : batch) object->release();
}

std::size_t AutoreleasePool::size() const {
    return impl_->objects.size();
}

}  // namespace eng
