// Reference counting, the autorelease pool and the retaining list.
#include <gmock/gmock.h>

#include "engine/base/Ref.h"
#include "engine/base/RefList.h"

namespace eng {
namespace {

// Counts live instances through a shared int: the constructor adds one and the destructor takes
// one away, so tests see a deletion without touching the dead object.
class Counted : public Ref {
public:
    explicit Counted(int* alive, Counted* spawnOnDeath = nullptr)
        : alive_(alive), spawn_(spawnOnDeath) {
        ++*alive_;
    }
    ~Counted() override {
        --*alive_;
        // Runs inside the last release, so when a drain deletes this object, the spawned one joins
        // the pool while that drain is still running.
        if (spawn_) spawn_->autorelease();
    }

private:
    int* alive_;
    Counted* spawn_;
};

class CoreRef : public ::testing::Test {
protected:
    // The pool is shared by the whole process, so objects left by an earlier test would spoil the
    // size checks.
    void SetUp() override { AutoreleasePool::instance().drain(); }
    int alive = 0;
};

TEST_F(CoreRef, ThePoolDropsItsReferenceUnlessSomebodyRetained) {
    auto* dropped = new Counted(&alive);
    auto* kept = new Counted(&alive);
    dropped->autorelease();
    kept->autorelease();
    kept->retain();
    EXPECT_EQ(AutoreleasePool::instance().size(), 2u);
    AutoreleasePool::instance().drain();
    EXPECT_EQ(alive, 1);
    // The count went from 1 to 2 with retain, and the drain took one back.
    EXPECT_EQ(kept->referenceCount(), 1);
    kept->release();
    EXPECT_EQ(alive, 0);
}

TEST_F(CoreRef, ObjectsAutoreleasedWhileDrainingWaitForTheNextDrain) {
    auto* second = new Counted(&alive);
    (new Counted(&alive, second))->autorelease();
    AutoreleasePool::instance().drain();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(AutoreleasePool::instance().size(), 1u);
    AutoreleasePool::instance().drain();
    EXPECT_EQ(alive, 0);
}

TEST_F(CoreRef, RefPtrHoldsOneReferencePerOwner) {
    auto* obj = new Counted(&alive);
    {
        RefPtr<Counted> a(obj);
        obj->release();  // the creator's reference
        RefPtr<Counted> b = a;
        EXPECT_EQ(obj->referenceCount(), 2);
        // Moving hands the reference over: b ends up empty and the count stays at 2.
        RefPtr<Counted> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(obj->referenceCount(), 2);
        a.reset();
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST_F(CoreRef, RefListRetainsItsMembers) {
    RefList<Counted> list;
    for (int i = 0; i < 3; ++i) {
        auto* c = new Counted(&alive);
        list.pushBack(c);
        // Gives the creator's reference to the pool, so after the drain the list is the sole
        // owner.
        c->autorelease();
    }
    list.pushBack(nullptr);
    AutoreleasePool::instance().drain();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(alive, 3);

    Counted* middle = list.at(1);
    {
        RefList<Counted> copy = list;
        EXPECT_EQ(middle->referenceCount(), 2);
        list.eraseObject(middle);
        EXPECT_EQ(alive, 3);  // the copy still holds it
        EXPECT_FALSE(list.contains(middle));
    }
    EXPECT_EQ(alive, 2);
    EXPECT_FALSE(list.eraseObject(middle));  // no longer listed (and no longer alive)
    EXPECT_EQ(list.at(5), nullptr);
    list.erase(7);  // out of range: nothing happens
    auto* last = new Counted(&alive);
    list.insert(99, last);  // past the end: appended
    // Two members were left at indexes 0 and 1, so the appended one sits at 2.
    last->release();
    EXPECT_EQ(list.at(2), last);
    list.clear();
    EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace eng
