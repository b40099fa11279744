#include "platform/Adapters.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace plat;

namespace {
void sendKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}
} // namespace

TEST(Adapters, ScrollBarReportsUserActionsOnly)
{
    QScrollBar bar(Qt::Horizontal);
    bar.setRange(0, 100);
    bar.setPageStep(10);
    std::vector<std::pair<int, int>> seen;
    int valueChanges = 0;
    QObject::connect(&bar, &QScrollBar::valueChanged, [&] { ++valueChanges; });
    std::vector<int> valueInHandler;
    onUserScroll(&bar, &bar, [&](int pos, int action) {
        seen.emplace_back(pos, action);
        valueInHandler.push_back(bar.value());
    });

    setBarPosition(&bar, 40); // the program: no handler, no signal
    EXPECT_EQ(bar.value(), 40);
    EXPECT_EQ(bar.sliderPosition(), 40);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(valueChanges, 0);
    setBarPosition(&bar, 500); // clamped to the range
    EXPECT_EQ(bar.value(), 100);
    setBarPosition(&bar, 0);

    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd); // arrow
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);   // page
    sendKey(&bar, Qt::Key_End);                              // keyboard
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(1, int(QAbstractSlider::SliderSingleStepAdd)));
    EXPECT_EQ(seen[1], std::make_pair(11, int(QAbstractSlider::SliderPageStepAdd)));
    EXPECT_EQ(seen[2], std::make_pair(100, int(QAbstractSlider::SliderToMaximum)));
    // The value follows only after the handler: the position is what counts.
    EXPECT_EQ(valueInHandler, (std::vector<int>{0, 1, 11}));
    EXPECT_EQ(bar.value(), 100);

    // Dragging: every move of the thumb is reported with its position.
    seen.clear();
    bar.setSliderDown(true);
    bar.setSliderPosition(37);
    bar.setSliderDown(false);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), std::make_pair(37, int(QAbstractSlider::SliderMove)));
}

TEST(Adapters, ComboCloseUpComesAfterTheChoiceEvenWhenUnchanged)
{
    QWidget window;
    auto* combo = new CloseUpComboBox(&window);
    combo->addItems({"COM1", "COM2", "COM3"});
    combo->setCurrentIndex(0);
    window.show();
    std::vector<int> closeUps;
    QObject::connect(combo, &CloseUpComboBox::closeUp, [&] { closeUps.push_back(combo->currentIndex()); });

    // Choose with the keyboard in the open list: the list hides before the
    // choice is set, yet the close-up sees the new entry.
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    view->setCurrentIndex(combo->model()->index(2, 0));
    sendKey(view, Qt::Key_Return);
    EXPECT_TRUE(closeUps.empty()); // queued
    QCoreApplication::processEvents();
    EXPECT_EQ(closeUps, std::vector<int>{2});
    EXPECT_EQ(combo->currentIndex(), 2);

    // Opened and closed without a new choice: still one close-up.
    combo->showPopup();
    combo->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(closeUps, (std::vector<int>{2, 2}));

    // Hiding a list that is not open is no close-up.
    combo->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(closeUps.size(), 2u);
}

TEST(Adapters, ComboDeletedBeforeTheQueuedCloseUp)
{
    auto* combo = new CloseUpComboBox;
    combo->addItems({"a", "b"});
    combo->show();
    int closeUps = 0;
    QObject::connect(combo, &CloseUpComboBox::closeUp, [&] { ++closeUps; });
    combo->showPopup();
    combo->hidePopup();
    delete combo;
    QCoreApplication::processEvents();
    EXPECT_EQ(closeUps, 0);
}

TEST(Adapters, RadioGroupCanBeCleared)
{
    QWidget panel;
    QButtonGroup group;
    QRadioButton* radios[3];
    for (int i = 0; i < 3; ++i) group.addButton(radios[i] = new QRadioButton(&panel), i);
    int toggles = 0;
    for (QRadioButton* r : radios) QObject::connect(r, &QRadioButton::toggled, [&] { ++toggles; });

    checkButton(&group, radios[1]);
    EXPECT_EQ(group.checkedId(), 1);
    uncheckAll(&group);
    EXPECT_EQ(group.checkedId(), -1);
    EXPECT_TRUE(group.exclusive());
    checkButton(&group, radios[2]);
    EXPECT_FALSE(radios[1]->isChecked());
    EXPECT_EQ(toggles, 0);
    // The user's click still keeps the group exclusive.
    radios[0]->click();
    EXPECT_EQ(group.checkedId(), 0);
    EXPECT_FALSE(radios[2]->isChecked());
}

TEST(Adapters, DoubleClickRunsTheDoubleClickThenThePressHandler)
{
    QWidget canvas;
    canvas.resize(100, 100);
    auto* mouse = new MouseAdapter(&canvas);
    QStringList order;
    mouse->onPress = [&](QMouseEvent* e) {
        order << (e->type() == QEvent::MouseButtonDblClick ? "press(double)" : "press");
    };
    mouse->onRelease = [&](QMouseEvent*) { order << "release"; };
    mouse->onDoubleClick = [&](QMouseEvent*) { order << "double"; };
    const QPointF p(10, 10);
    auto send = [&](QEvent::Type type) {
        QMouseEvent e(type, p, canvas.mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &e);
    };
    // The event order Qt delivers for a double-click.
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    EXPECT_EQ(order, (QStringList{"press", "release", "double", "press(double)", "release"}));
}

TEST(Adapters, KeyPreviewSeesEachKeyOnceBeforeTheControl)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* inner = new QWidget;
    layout->addWidget(inner);
    auto* edit = new QLineEdit(inner);
    auto* plain = new QWidget(inner); // ignores keys: they travel up to the form
    QWidget other;                    // another window
    QList<int> keys;
    bool eat = false;
    new KeyPreview(&form, [&](QKeyEvent* e) {
        keys << e->key();
        return eat;
    });

    sendKey(plain, Qt::Key_F1);
    sendKey(edit, Qt::Key_A);
    sendKey(&form, Qt::Key_F2);
    sendKey(&other, Qt::Key_F3);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_F1, Qt::Key_A, Qt::Key_F2}));
    EXPECT_EQ(edit->text(), QString());

    // Typed text reaches the edit unless the preview uses the key up.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QApplication::sendEvent(edit, &typed);
    EXPECT_EQ(edit->text(), "b");
    eat = true;
    QKeyEvent eaten(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
    QApplication::sendEvent(edit, &eaten);
    EXPECT_EQ(edit->text(), "b");
    EXPECT_EQ(keys.size(), 5);
}
