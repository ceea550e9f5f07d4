// The app context: objects made once on first use and destroyed in the reverse order of their making,
// slots that answer with their default until a service is installed, and the current context put back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestApp.h"
#include "defs/App.h"
#include "util/Clock.h"
#include "util/LifeToken.h"

namespace {

std::vector<std::string>& Gone() {
    static std::vector<std::string> gone;
    return gone;
}

class First {
    friend class Kestro::App;
    First() = default;

public:
    ~First() { Gone().push_back("first"); }
    int value = 0;
};

// Uses First while it goes, as a manager may use one made before it.
class Second {
public:
    Second() { Kestro::app().Get<First>(); }
    ~Second() { Gone().push_back(Kestro::app().Has<First>() ? "second, first still there" : "second alone"); }
};

class FakeAds : public kb::platform::NoAdService {
public:
    bool IsBannerShowing() const override { return true; }
};

} // namespace

TEST(App, MakesOnceForgetsOnAskAndDestroysInReverseOrder) {
    Gone().clear();
    {
        kbtest::TestApp app;
        EXPECT_FALSE(app->Has<First>());
        app->Get<First>().value = 3;
        EXPECT_EQ(app->Get<First>().value, 3);
        app->Forget<First>();
        EXPECT_EQ(Gone(), std::vector<std::string>{"first"});
        EXPECT_EQ(app->Get<First>().value, 0); // made again
        app->Get<Second>();
        Gone().clear();
    }
    EXPECT_EQ(Gone(), (std::vector<std::string>{"second, first still there", "first"}));
}

TEST(App, EachContextHasItsOwnWorldAndTheOuterOneComesBack) {
    Kestro::App& outer = Kestro::app();
    outer.Get<First>().value = 5;
    {
        kbtest::TestApp inner;
        EXPECT_EQ(&Kestro::app(), &*inner);
        EXPECT_EQ(Kestro::app().Get<First>().value, 0);
        Kestro::app().adService.Set(std::make_shared<FakeAds>());
        EXPECT_TRUE(Kestro::app().adService.Get().IsBannerShowing());
    }
    EXPECT_EQ(&Kestro::app(), &outer);
    EXPECT_EQ(Kestro::app().Get<First>().value, 5);
    EXPECT_FALSE(Kestro::app().adService.IsSet());
    EXPECT_FALSE(Kestro::app().adService.Get().IsBannerShowing()); // the default: no network
}

TEST(App, DefinitionPinsTheClock) {
    Kestro::AppDef def = kbtest::TestApp::Def();
    def.clockUtcMillis = 86'400'000;
    {
        kbtest::TestApp app(def);
        EXPECT_EQ(Kestro::Clock::UtcMillis(), 86'400'000);
    }
    EXPECT_NE(Kestro::Clock::UtcMillis(), 86'400'000); // the real clock again
}

namespace {

struct Elsewhere {
    Kestro::LifeToken life;
};

TEST(AppContext, AnAttachedObjectIsFoundUntilItGoesOrAnotherOfItsKindIsDetachedInItsPlace) {
    auto& app = Kestro::app();
    EXPECT_EQ(app.Find<Elsewhere>(), nullptr);
    auto first = std::make_unique<Elsewhere>();
    app.Attach(first.get(), first->life.alive());
    EXPECT_EQ(app.Find<Elsewhere>(), first.get());
    EXPECT_FALSE(app.Has<First>()) << "attaching makes nothing";

    Elsewhere other;
    app.Detach(&other); // not the attached one: it stays
    EXPECT_EQ(app.Find<Elsewhere>(), first.get());

    first.reset(); // gone without a detach: the context no longer names it
    EXPECT_EQ(app.Find<Elsewhere>(), nullptr);

    app.Attach(&other, other.life.alive());
    app.Detach(&other);
    EXPECT_EQ(app.Find<Elsewhere>(), nullptr);
}

} // namespace

// A set-up written before the first use and one written after it leave the object the same, and a
// slot's maker runs once, at the first use, with what the context has by then.
TEST(AppContext, SetUpsAndMakersDoNotDependOnTheOrderTheyAreWrittenIn) {
    for (bool useFirst : {false, true}) {
        kbtest::TestApp app;
        if (useFirst)
            app->Get<First>().value = 1;
        app->OnMake<First>([](First& f) { f.value += 10; });
        app->OnMake<First>([](First& f) { f.value *= 2; }); // in the order written
        EXPECT_EQ(app->Get<First>().value, useFirst ? 22 : 20);
        app->Make<First>();
        EXPECT_EQ(app->Get<First>().value, 20) << "made again, set up again";
    }

    kbtest::TestApp app;
    int made = 0;
    bool showing = false;
    app->adService.SetMaker([&]() -> std::shared_ptr<kb::platform::IAdService> {
        ++made;
        return showing ? std::make_shared<FakeAds>() : nullptr;
    });
    EXPECT_TRUE(app->adService.IsSet());
    EXPECT_EQ(made, 0) << "nothing is made before its first use";
    showing = true; // what the maker reads is settled after the slot was filled
    EXPECT_TRUE(app->adService.Get().IsBannerShowing());
    EXPECT_TRUE(app->adService.Get().IsBannerShowing());
    EXPECT_EQ(made, 1);
    app->adService.Set(nullptr);
    EXPECT_FALSE(app->adService.Get().IsBannerShowing()) << "back to the default";
}
