#include "DialogScript.h"
#include "platform/Adapters.h"
#include "platform/Guard.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace plat;

namespace {
// What the serial component throws: a runtime_error whose what() is UTF-8.
struct BoardError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
} // namespace

TEST(Guard, ShowsTheErrorAndStopsTheHandler)
{
    DialogScript script;
    script.expectMessage("エラー", "ポートが開けません", mb::IdOk);
    bool after = false;
    EXPECT_FALSE(guarded([&] {
        throw BoardError("ポートが開けません");
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_TRUE(script.done());
    ASSERT_EQ(script.seen().size(), 1u);
    EXPECT_EQ(script.seen()[0].flags, mb::Ok | mb::IconStop);
    EXPECT_EQ(script.seen()[0].widget, nullptr);

    // Anything else thrown gets a text of its own; a handler that ends well
    // shows nothing.
    script.expectMessage("エラー", "予期しないエラーが発生しました", mb::IdOk);
    EXPECT_FALSE(guarded([] { throw 42; }));
    EXPECT_TRUE(guarded([] {}));
    EXPECT_TRUE(script.done());
}

TEST(Guard, WrapsSlotsOfAnySignature)
{
    DialogScript script;
    QPushButton button;
    int clicks = 0;
    // clicked(bool) to a handler without arguments.
    QObject::connect(&button, &QPushButton::clicked, &button, guard([&] {
                         ++clicks;
                         throw std::bad_alloc();
                     }));
    script.expectMessage("エラー", mb::IdOk);
    button.click(); // nothing leaves the slot
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(script.done());

    // A signal's argument reaches the handler.
    QComboBox combo;
    combo.addItems({"a", "b"});
    std::vector<int> indexes;
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo, guard([&](int i) { indexes.push_back(i); }));
    combo.setCurrentIndex(1);
    EXPECT_EQ(indexes, std::vector<int>{1});
}

TEST(Guard, ScrollHandlerKeepsItsPositionArgument)
{
    DialogScript script;
    ScrollBar bar(Qt::Horizontal);
    bar.setRange(0, 100);
    bar.setValue(50);
    bool fail = false;
    bar.onScroll = guard([&](int& pos, bool) {
        if (fail) throw BoardError("通信失敗");
        pos = bar.value(); // put back
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&bar, &press);
    EXPECT_EQ(bar.value(), 50);
    fail = true;
    script.expectMessage("エラー", "通信失敗", mb::IdOk);
    QApplication::sendEvent(&bar, &press);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(bar.value(), 51); // the failed handler left the position as proposed
}
