/*
 * Checks how plat::Hook behaves unset, set, reset, copied and tied to an owner object. An unset
 * hook ignores calls, and the fallback given to callOr comes back in place of a result. Clearing,
 * reset() or the owner's destruction turns a set hook back into an unset one.
 */
#include "platform/Hook.h"

#include <QSize>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

using plat::Hook;

TEST(Hook, UnsetHookDoesNothingAndGivesItsDefault)
{
    Hook<void(int)> notify;
    Hook<int()> count;
    Hook<QSize()> size;
    EXPECT_FALSE(notify.isSet());
    EXPECT_FALSE(bool(count));
    notify(3);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(count.callOr(21), 21);
    EXPECT_EQ(size.callOr(QSize(640, 480)), QSize(640, 480));

    // An empty function is no hook either.
    count = std::function<int()>();
    // An empty std::function counts as unset, so callOr still gives the fallback.
    EXPECT_FALSE(count.isSet());
    EXPECT_EQ(count.callOr(5), 5);
}

TEST(Hook, SetHookIsCalledWithItsArgumentsAndCanBeReset)
{
    QString seen;
    Hook<void(QString&, const QString&)> append = [](QString& list, const QString& entry) { list += entry; };
    append(seen, QStringLiteral("M1"));
    append.call(seen, QStringLiteral(",M2"));
    EXPECT_EQ(seen, "M1,M2");

    Hook<int(int)> twice;
    twice.set([](int v) { return 2 * v; });
    EXPECT_TRUE(twice.isSet());
    // callOr takes the fallback first and the arguments after it: 4 gives 8, and -1 is unused.
    EXPECT_EQ(twice.callOr(-1, 4), 8);
    twice.reset();
    EXPECT_EQ(twice.callOr(-1, 4), -1);

    twice = [](int v) { return v + 1; };
    // The copy keeps the lambda after twice is cleared, so copy(1) gives 2.
    Hook<int(int)> copy = twice;
    twice = {};
    EXPECT_FALSE(twice.isSet());
    EXPECT_EQ(copy(1), 2);
}

TEST(Hook, HookWithAnOwnerEndsWithTheOwner)
{
    auto owner = std::make_unique<QObject>();
    int calls = 0;
    Hook<bool()> load;
    load.set(owner.get(), [&] {
        ++calls;
        return true;
    });
    EXPECT_TRUE(load.call());
    // Destroying the owner unsets the hook: call() then gives false without running the lambda, so
    // calls stays 1.
    owner.reset();
    EXPECT_FALSE(load.isSet());
    EXPECT_FALSE(load.call());
    EXPECT_TRUE(load.callOr(true));
    EXPECT_EQ(calls, 1);

    // Setting it again without an owner makes it independent of any object.
    load.set([] { return true; });
    EXPECT_TRUE(load.isSet());
}
