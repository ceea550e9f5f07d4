/*
 * Checks that handles taken from a LifeToken expire when its owner is destroyed or ends the life
 * early. Copying, moving or assigning an owner must leave each object with a life of its own, so
 * handles never pass from one to another.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "util/LifeToken.h"

namespace {

using Kestro::LifeToken;
using Kestro::OwnerRef;

// Two handles have the same owner when neither sorts before the other, which compares identity and
// not whether they are alive.
bool SameOwner(const OwnerRef& a, const OwnerRef& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

struct Owner {
    LifeToken life;
    int value = 0;
};

TEST(LifeToken, HandlesExpireWithTheirOwnerAndCopiesOfAHandleShareIt) {
    OwnerRef kept;
    {
        Owner owner;
        kept = owner.life.alive();
        OwnerRef copy = kept;
        OwnerRef second = owner.life.alive();
        EXPECT_FALSE(kept.expired());
        EXPECT_FALSE(copy.expired());
        EXPECT_FALSE(second.expired());
    }
    EXPECT_TRUE(kept.expired());
}

TEST(LifeToken, EndExpiresEveryHandleBeforeTheOwnerGoes) {
    Owner owner;
    OwnerRef before = owner.life.alive();
    owner.life.End();
    EXPECT_TRUE(before.expired());
    // A handle asked for after End is expired from the start.
    EXPECT_TRUE(owner.life.alive().expired());
    EXPECT_TRUE(owner.life.ended());
}

TEST(LifeToken, ACopiedOrMovedOwnerHasALifeOfItsOwn) {
    // The optional lets the test destroy this owner at a chosen point with reset.
    std::optional<Owner> first{std::in_place};
    OwnerRef ofFirst = first->life.alive();

    Owner copied = *first;
    Owner moved = std::move(*first);
    OwnerRef ofCopied = copied.life.alive();
    OwnerRef ofMoved = moved.life.alive();
    EXPECT_FALSE(SameOwner(ofCopied, ofFirst));
    EXPECT_FALSE(SameOwner(ofMoved, ofFirst));
    EXPECT_TRUE(SameOwner(ofFirst, first->life.alive()));

    first.reset(); // the moved-from owner goes: only its own handles expire
    EXPECT_TRUE(ofFirst.expired());
    EXPECT_FALSE(ofCopied.expired());
    EXPECT_FALSE(ofMoved.expired());

    copied = moved; // assigning keeps the target's own life
    EXPECT_FALSE(ofCopied.expired());
    // The temporary dies at the end of this statement, and the handles of moved must not go with
    // it.
    moved = Owner{};
    EXPECT_FALSE(ofMoved.expired());
}

} // namespace
