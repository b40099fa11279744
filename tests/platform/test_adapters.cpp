#include "PtyPeer.h"
#include "UserInput.h"
#include "platform/Adapters.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <ostream>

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

// A bar with a window around it, its events and where its parts are.
class ScrollBarTest : public ::testing::Test {
protected:
    struct Bar : ScrollBar {
        using ScrollBar::ScrollBar;
        QRect partRect(QStyle::SubControl part) const
        {
            QStyleOptionSlider opt;
            initStyleOption(&opt);
            return style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, this);
        }
        bool repeating() const { return repeatAction() != SliderNoAction; }
    };
    struct Event {
        int position;
        bool end;
        friend bool operator==(const Event&, const Event&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Event& e)
        {
            return os << (e.end ? "end " : "move ") << e.position;
        }
    };

    void SetUp() override
    {
        bar = new Bar(Qt::Horizontal, &window);
        bar->setGeometry(0, 0, 300, 20);
        bar->setRange(0, 100);
        bar->setPageStep(10);
        bar->setValue(50);
        window.resize(300, 20);
        window.show();
        bar->onScroll = [this](int& pos, bool end) { events.push_back({pos, end}); };
        QObject::connect(bar, &QScrollBar::valueChanged, [this] { ++valueChanges; });
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        QMouseEvent e(type, at, bar->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
    }
    void press(QPoint at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void moveTo(QPoint at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(QPoint at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void key(QEvent::Type type, int k, bool autoRepeat = false)
    {
        QKeyEvent e(type, k, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(bar, &e);
    }
    void wheel(int delta)
    {
        const QPointF at(150, 10);
        QWheelEvent e(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &e);
    }
    QPoint thumbCentre() const { return bar->partRect(QStyle::SC_ScrollBarSlider).center(); }

    QWidget window;
    Bar* bar = nullptr;
    std::vector<Event> events;
    int valueChanges = 0;
};

TEST_F(ScrollBarTest, ProgramChangesAreNoScrolls)
{
    setBarPosition(bar, 40);
    EXPECT_EQ(bar->value(), 40);
    EXPECT_EQ(bar->sliderPosition(), 40);
    EXPECT_EQ(valueChanges, 0);
    setBarPosition(bar, 500); // clamped to the range
    EXPECT_EQ(bar->value(), 100);
    bar->setValue(20); // the change event only
    bar->setRange(30, 60);
    EXPECT_EQ(valueChanges, 1 + 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(ScrollBarTest, ArrowClickStepsThenEndsOnRelease)
{
    const QPoint arrow = bar->partRect(QStyle::SC_ScrollBarAddLine).center();
    std::vector<int> valueInHandler;
    bar->onScroll = [&](int& pos, bool end) {
        events.push_back({pos, end});
        valueInHandler.push_back(bar->value());
    };
    press(arrow);
    // The handler sees the proposed position before the value follows it.
    ASSERT_EQ(events, (std::vector<Event>{{51, false}}));
    EXPECT_EQ(valueInHandler, std::vector<int>{50});
    EXPECT_EQ(bar->value(), 51);
    release(arrow);
    EXPECT_EQ(events, (std::vector<Event>{{51, false}, {51, true}}));

    // The track steps a page.
    events.clear();
    const QPoint track = bar->partRect(QStyle::SC_ScrollBarAddPage).center();
    press(track);
    release(track);
    EXPECT_EQ(events, (std::vector<Event>{{61, false}, {61, true}}));
}

TEST_F(ScrollBarTest, HeldArrowRepeatsAndNothingMovesAfterTheEnd)
{
    const QPoint arrow = bar->partRect(QStyle::SC_ScrollBarSubLine).center();
    bool repeatingAtEnd = true;
    bar->onScroll = [&](int& pos, bool end) {
        events.push_back({pos, end});
        // An end handler that talks to the board serves the event queue: the
        // bar must have stopped repeating by then.
        if (end) repeatingAtEnd = bar->repeating();
    };
    press(arrow);
    ASSERT_TRUE(pumpUntil([&] { return events.size() >= 3; }, 10000));
    release(arrow);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.back(), (Event{bar->value(), true}));
    EXPECT_FALSE(repeatingAtEnd);
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i], (Event{49 - int(i), false}));
    }
}

TEST_F(ScrollBarTest, DragReportsEveryStepAndEndsOnRelease)
{
    const QPoint from = thumbCentre();
    press(from);
    EXPECT_TRUE(events.empty()); // the thumb only went down
    moveTo(from + QPoint(30, 0));
    moveTo(from + QPoint(60, 0));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_GT(events[0].position, 50);
    EXPECT_GT(events[1].position, events[0].position);
    EXPECT_FALSE(events[1].end);
    const int dropped = events[1].position;
    release(from + QPoint(60, 0));
    EXPECT_EQ(events.back(), (Event{dropped, true}));
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(bar->value(), dropped);
    EXPECT_FALSE(bar->isSliderDown());
}

TEST_F(ScrollBarTest, HandlerCanPutTheBarBack)
{
    // The pose editor's guard: while busy, an event moves nothing.
    bool busy = true;
    bar->onScroll = [&](int& pos, bool end) {
        events.push_back({pos, end});
        if (busy) pos = bar->value();
    };
    key(QEvent::KeyPress, Qt::Key_Right);
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(bar->sliderPosition(), 50);
    EXPECT_EQ(valueChanges, 0);

    // A drag held back while busy: the release brings the thumb's last
    // position once more, then the end.
    events.clear();
    const QPoint from = thumbCentre();
    press(from);
    moveTo(from + QPoint(40, 0));
    ASSERT_EQ(events.size(), 1u);
    const int proposed = events[0].position;
    EXPECT_EQ(bar->value(), 50);
    busy = false;
    release(from + QPoint(40, 0));
    EXPECT_EQ(events, (std::vector<Event>{{proposed, false}, {proposed, false}, {proposed, true}}));
    EXPECT_EQ(bar->value(), proposed);
}

// A handler that waits for the board serves the event loop, and a second
// key stroke scrolls the bar again inside it: the later scroll stands, the
// first one's position must not put the bar back.
TEST_F(ScrollBarTest, AScrollInsideTheHandlerStands)
{
    int depth = 0;
    bar->onScroll = [&](int& pos, bool end) {
        events.push_back({pos, end});
        if (!end || depth > 0) return;
        // The end of the first stroke writes; the second comes meanwhile.
        ++depth;
        key(QEvent::KeyPress, Qt::Key_Right);
        key(QEvent::KeyRelease, Qt::Key_Right);
        --depth;
    };
    key(QEvent::KeyPress, Qt::Key_Right);
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(events, (std::vector<Event>{{51, false}, {51, true}, {52, false}, {52, true}}));
    EXPECT_EQ(bar->sliderPosition(), 52);
    EXPECT_EQ(bar->value(), 52);
}

TEST_F(ScrollBarTest, KeyEndsOnReleaseNotOnAutoRepeat)
{
    // The keys reach the bar: it takes the focus as a tab stop.
    EXPECT_EQ(bar->focusPolicy(), Qt::StrongFocus);
    key(QEvent::KeyPress, Qt::Key_Right);
    key(QEvent::KeyRelease, Qt::Key_Right, true); // auto-repeat pair
    key(QEvent::KeyPress, Qt::Key_Right, true);
    EXPECT_EQ(events, (std::vector<Event>{{51, false}, {52, false}}));
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(events.back(), (Event{52, true}));
    EXPECT_EQ(events.size(), 3u);

    // End goes to the maximum; a key the bar does not use is no scroll.
    events.clear();
    key(QEvent::KeyPress, Qt::Key_End);
    key(QEvent::KeyRelease, Qt::Key_End);
    key(QEvent::KeyPress, Qt::Key_A);
    key(QEvent::KeyRelease, Qt::Key_A);
    key(QEvent::KeyPress, Qt::Key_Left); // the arrows go their own way
    key(QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_EQ(events, (std::vector<Event>{{100, false}, {100, true}, {99, false}, {99, true}}));
}

TEST_F(ScrollBarTest, EachWheelNotchEnds)
{
    wheel(-120);
    wheel(-120);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].position, events[1].position);
    EXPECT_EQ(events[2].position, events[3].position);
    EXPECT_FALSE(events[0].end);
    EXPECT_TRUE(events[1].end);
    EXPECT_GT(events[2].position, events[0].position);
    EXPECT_TRUE(events[3].end);
    // A fraction of a notch that moves nothing is no scroll.
    events.clear();
    wheel(-30);
    EXPECT_TRUE(events.empty());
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

// A long list opens with the rows asked for and scrolls the rest, in every
// style (Fusion, the default here, would open it as tall as the screen).
TEST(Adapters, DropDownShowsTheRowsAskedFor)
{
    for (const int rows : {20, 30}) {
        QWidget window;
        auto* combo = new CloseUpComboBox(&window);
        for (int i = 0; i < 85; ++i) combo->addItem(QStringLiteral("M%1").arg(i + 1));
        setDropDownRows(combo, rows);
        window.show();
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(view->isVisible());
        const int rowHeight = view->sizeHintForRow(0);
        ASSERT_GT(rowHeight, 0);
        const int shown = view->viewport()->height() / rowHeight;
        EXPECT_GE(shown, rows - 1) << rows;
        EXPECT_LE(shown, rows) << rows;
        combo->hidePopup();
    }
}

TEST(Adapters, ComboDropDownComesBeforeTheListOpens)
{
    QWidget window;
    auto* combo = new CloseUpComboBox(&window);
    combo->addItems({"a"});
    window.show();
    QStringList order;
    // A handler may fill the list: the opened list shows the new entries.
    QObject::connect(combo, &CloseUpComboBox::dropDown, [&] {
        order << QStringLiteral("dropDown %1").arg(combo->view()->isVisible() ? "open" : "closed");
        combo->addItems({"b", "c"});
    });
    QObject::connect(combo, &CloseUpComboBox::closeUp, [&] { order << "closeUp"; });
    combo->showPopup();
    EXPECT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(combo->view()->model()->rowCount(), 3);
    combo->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (QStringList{"dropDown closed", "closeUp"}));
    // Choosing an entry without the list (keys on the closed box) is no
    // drop-down, but a choice all the same.
    sendKey(combo, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (QStringList{"dropDown closed", "closeUp", "closeUp"}));
    EXPECT_EQ(combo->currentIndex(), 1);
}

// A choice made on the closed box, by a key or the wheel, is followed by a
// close-up as a choice in the open list is; what changes nothing is none.
TEST(Adapters, ComboChoiceByKeyOrWheelOnTheClosedBoxIsAChoice)
{
    struct Case {
        const char* what;
        bool editable;
        std::function<void(CloseUpComboBox*)> act;
        int index;     // the choice afterwards
        int closeUps;  // close-ups after the event loop ran
    };
    const auto keys = [](std::initializer_list<int> ks) {
        return [ks = std::vector<int>(ks)](CloseUpComboBox* c) {
            for (int k : ks) sendKey(c, k);
        };
    };
    const Case cases[] = {
        {"down", false, keys({Qt::Key_Down}), 2, 1},
        {"up", false, keys({Qt::Key_Up}), 0, 1},
        {"end", false, keys({Qt::Key_End}), 3, 1},
        {"held down: one close-up for the last choice", false, keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}),
         3, 1},
        {"typed letter", false, [](CloseUpComboBox* c) {
             QKeyEvent e(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
             QApplication::sendEvent(c, &e);
         }, 3, 1},
        {"down on the editable box", true, keys({Qt::Key_Down}), 2, 1},
        {"wheel away", false, [](CloseUpComboBox* c) { userinput::focus(c); userinput::wheel(c, 1); }, 0, 1},
        {"wheel towards", false, [](CloseUpComboBox* c) { userinput::focus(c); userinput::wheel(c, -1); }, 2, 1},
        {"tab moves no choice", false, keys({Qt::Key_Tab}), 1, 0},
        {"down at the last entry", false, keys({Qt::Key_End, Qt::Key_Down}), 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* combo = new CloseUpComboBox(&window);
        combo->setEditable(c.editable);
        combo->addItems({"apple", "banana", "cherry", "date"});
        combo->setCurrentIndex(1);
        window.show();
        std::vector<int> closeUps;
        QObject::connect(combo, &CloseUpComboBox::closeUp, [&] { closeUps.push_back(combo->currentIndex()); });
        c.act(combo);
        EXPECT_TRUE(closeUps.empty()); // queued, as after the list
        QCoreApplication::processEvents();
        EXPECT_EQ(combo->currentIndex(), c.index);
        EXPECT_EQ(int(closeUps.size()), c.closeUps);
        for (int seen : closeUps) EXPECT_EQ(seen, c.index);
        EXPECT_FALSE(combo->view()->isVisible());
    }
}

// The wheel over a closed box changes its choice only while the box has the
// keyboard focus (given by a click or Tab, never by the wheel itself); over a
// box without it, the turn changes nothing and goes on to what lies beneath,
// here a scroll area.
TEST(Adapters, ComboFollowsTheWheelOnlyWithTheFocus)
{
    struct Case {
        const char* what;
        bool editable;
        Qt::FocusPolicy policy; // set by the form; 0: the box's own
        bool focused;           // a click or Tab gave the box the focus first
        int index;              // the choice after a notch towards the user
        bool scrolled;          // the scroll area under the box moved
    };
    const Case cases[] = {
        {"focused", false, Qt::FocusPolicy(0), true, 2, false},
        {"focused, editable", true, Qt::FocusPolicy(0), true, 2, false},
        {"unfocused", false, Qt::FocusPolicy(0), false, 1, true},
        {"unfocused, editable", true, Qt::FocusPolicy(0), false, 1, true},
        {"taking no focus", false, Qt::NoFocus, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(other);
        auto* area = new QScrollArea(&window);
        layout->addWidget(area);
        auto* sheet = new QWidget;
        sheet->setFixedSize(200, 2000);
        auto* combo = new CloseUpComboBox(sheet);
        combo->setEditable(c.editable);
        if (c.policy) combo->setFocusPolicy(c.policy);
        combo->addItems({"apple", "banana", "cherry", "date"});
        combo->setCurrentIndex(1);
        combo->move(10, 10);
        area->setWidget(sheet);
        window.resize(300, 300);
        window.show();
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        ASSERT_TRUE(userinput::focus(c.focused ? static_cast<QWidget*>(combo) : other));
        int closeUps = 0;
        QObject::connect(combo, &CloseUpComboBox::closeUp, [&] { ++closeUps; });
        ASSERT_TRUE(userinput::wheel(combo, -1));
        QCoreApplication::processEvents();
        EXPECT_EQ(combo->currentIndex(), c.index);
        EXPECT_EQ(closeUps, c.focused ? 1 : 0);
        EXPECT_EQ(bar->value() > 0, c.scrolled);
        // The wheel never moves the focus.
        EXPECT_EQ(QApplication::focusWidget(), c.focused ? static_cast<QWidget*>(combo) : other);
    }
}

// The wheel helper goes the window system's way: a control whose policy
// takes the focus by the wheel (Qt's own combo box) gets it from the turn.
TEST(Adapters, WheelHelperGivesTheFocusAsTheWindowSystemDoes)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* plain = new QComboBox(&window);
    plain->addItems({"a", "b"});
    layout->addWidget(other);
    layout->addWidget(plain);
    window.show();
    ASSERT_EQ(plain->focusPolicy(), Qt::WheelFocus);
    ASSERT_TRUE(userinput::focus(other));
    ASSERT_TRUE(userinput::wheel(plain, -1));
    EXPECT_TRUE(plain->hasFocus());
    EXPECT_EQ(plain->currentIndex(), 1);
}

// The program's own choice is no user's: nothing follows it.
TEST(Adapters, ComboChoiceByTheProgramIsNoCloseUp)
{
    QWidget window;
    auto* combo = new CloseUpComboBox(&window);
    combo->addItems({"a", "b"});
    window.show();
    int closeUps = 0;
    QObject::connect(combo, &CloseUpComboBox::closeUp, [&] { ++closeUps; });
    combo->setCurrentIndex(1);
    combo->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(closeUps, 0);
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

namespace {
void click(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace

class UpDownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        upDown = new UpDown(&window);
        upDown->setGeometry(0, 0, 17, 30);
        upDown->setRange(55, 150);
        upDown->setPosition(60);
        window.show();
        QObject::connect(upDown, &UpDown::clicked, [this](UpDown::Button b) {
            log << QStringLiteral("%1 %2").arg(b == UpDown::Next ? "next" : "prev").arg(upDown->position());
        });
        QObject::connect(upDown, &UpDown::released, [this] { log << QStringLiteral("up %1").arg(upDown->position()); });
    }
    void press(UpDown::Button b, Qt::MouseButton button = Qt::LeftButton)
    {
        click(upDown->button(b), QEvent::MouseButtonPress, QPoint(3, 3), button);
    }
    void release(UpDown::Button b, Qt::MouseButton button = Qt::LeftButton)
    {
        click(upDown->button(b), QEvent::MouseButtonRelease, QPoint(3, 3), button);
    }

    QWidget window;
    UpDown* upDown = nullptr;
    QStringList log;
};

TEST_F(UpDownTest, ClickStepsOnPressAndReportsTheRelease)
{
    press(UpDown::Next);
    EXPECT_EQ(log, QStringList{"next 61"});
    release(UpDown::Next);
    press(UpDown::Prev);
    release(UpDown::Prev);
    EXPECT_EQ(log, (QStringList{"next 61", "up 61", "prev 60", "up 60"}));
    // A right click steps nothing but is a release all the same.
    log.clear();
    press(UpDown::Next, Qt::RightButton);
    release(UpDown::Next, Qt::RightButton);
    EXPECT_EQ(log, QStringList{"up 60"});
}

TEST_F(UpDownTest, StaysWithinItsRangeAndTheProgramEmitsNothing)
{
    upDown->setPosition(500);
    EXPECT_EQ(upDown->position(), 150);
    upDown->setPosition(-3);
    EXPECT_EQ(upDown->position(), 55);
    EXPECT_TRUE(log.isEmpty());
    press(UpDown::Prev);
    release(UpDown::Prev);
    upDown->setPosition(150);
    press(UpDown::Next);
    release(UpDown::Next);
    // Each click counts, also at a limit where the position stays.
    EXPECT_EQ(log, (QStringList{"prev 55", "up 55", "next 150", "up 150"}));
    upDown->setRange(0, 10);
    EXPECT_EQ(upDown->position(), 10);
}

TEST_F(UpDownTest, HeldArrowRepeatsUntilReleased)
{
    press(UpDown::Next);
    ASSERT_TRUE(pumpUntil([&] { return log.size() >= 4; }, 10000));
    release(UpDown::Next);
    const QStringList atRelease = log;
    EXPECT_EQ(atRelease.last(), QStringLiteral("up %1").arg(upDown->position()));
    for (int i = 0; i + 1 < atRelease.size(); ++i) EXPECT_EQ(atRelease[i], QStringLiteral("next %1").arg(61 + i));
    // Nothing steps after the release. The marker is due after several
    // repeat intervals; overdue timers fire in the order they were due, so a
    // repeat still running would come first however late the loop wakes.
    bool markerFired = false;
    QTimer::singleShot(300, [&] { markerFired = true; });
    ASSERT_TRUE(pumpUntil([&] { return markerFired; }, 10000));
    EXPECT_EQ(log, atRelease);
}

TEST(Adapters, ButtonMouseUpComesAfterTheClickWithAnInclusiveHitTest)
{
    QWidget panel;
    auto* radio = new RadioButton(&panel);
    auto* box = new CheckBox(&panel);
    radio->setGeometry(0, 0, 65, 17);
    box->setGeometry(0, 20, 65, 17);
    panel.show();
    struct Seen { bool checked; MouseUp up; };
    std::vector<Seen> radioUps, boxUps;
    radio->onMouseUp = [&](const MouseUp& u) { radioUps.push_back({radio->isChecked(), u}); };
    box->onMouseUp = [&](const MouseUp& u) { boxUps.push_back({box->isChecked(), u}); };

    // The left click has checked the radio and toggled the box by the time
    // the handler runs.
    click(radio, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    click(radio, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
    click(box, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    click(box, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
    ASSERT_EQ(radioUps.size(), 1u);
    EXPECT_TRUE(radioUps[0].checked);
    EXPECT_TRUE(radioUps[0].up.inside);
    EXPECT_EQ(radioUps[0].up.button, Qt::LeftButton);
    ASSERT_EQ(boxUps.size(), 1u);
    EXPECT_TRUE(boxUps[0].checked);

    // A right button is reported too, and checks nothing.
    radio->setChecked(false);
    click(radio, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
    click(radio, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton);
    ASSERT_EQ(radioUps.size(), 2u);
    EXPECT_FALSE(radioUps[1].checked);
    EXPECT_EQ(radioUps[1].up.button, Qt::RightButton);
    EXPECT_TRUE(radioUps[1].up.inside);
}

// Space on a focused box or radio, and an arrow that moves the check within a
// group, click as the left mouse button does: the handler runs once, after
// the click, with a left release inside. The program's setChecked and the
// arrows that only move the focus report nothing.
TEST(Adapters, KeyClickIsReportedAsALeftReleaseInside)
{
    QWidget panel;
    auto* box = new CheckBox(QStringLiteral("box"), &panel);
    QButtonGroup group;
    std::vector<RadioButton*> radios;
    for (int i = 0; i < 3; ++i) {
        auto* r = new RadioButton(QStringLiteral("r%1").arg(i), &panel);
        r->setGeometry(0, 20 + 20 * i, 65, 17);
        group.addButton(r);
        radios.push_back(r);
    }
    box->setGeometry(0, 0, 65, 17);
    panel.show();
    struct Seen {
        QString who;
        bool checked;
        MouseUp up;
    };
    std::vector<Seen> seen;
    const auto watch = [&](auto* button) {
        button->onMouseUp = [&seen, button](const MouseUp& u) {
            seen.push_back({button->text(), button->isChecked(), u});
        };
    };
    watch(box);
    for (RadioButton* r : radios) watch(r);

    ASSERT_TRUE(userinput::focus(box));
    userinput::press(Qt::Key_Space);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].who, "box");
    EXPECT_TRUE(seen[0].checked);
    EXPECT_EQ(seen[0].up.button, Qt::LeftButton);
    EXPECT_TRUE(seen[0].up.inside);
    EXPECT_TRUE(insideInclusive(box, seen[0].up.pos));
    userinput::press(Qt::Key_Space);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].checked);

    // The arrow checks the next radio (Qt clicks it): that radio reports.
    radios[0]->setChecked(true);
    ASSERT_TRUE(userinput::focus(radios[0]));
    seen.clear();
    userinput::press(Qt::Key_Down);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].who, "r1");
    EXPECT_TRUE(seen[0].checked);
    EXPECT_EQ(seen[0].up.button, Qt::LeftButton);
    EXPECT_TRUE(seen[0].up.inside);
    EXPECT_TRUE(radios[1]->hasFocus());
    userinput::press(Qt::Key_Up);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].who, "r0");

    // Space on the checked radio clicks it again, as the mouse would.
    userinput::press(Qt::Key_Space);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].who, "r0");
    EXPECT_TRUE(seen[2].checked);

    // With no radio checked an arrow only moves the focus: nothing changes.
    plat::uncheckAll(&group);
    seen.clear();
    userinput::press(Qt::Key_Down);
    EXPECT_TRUE(radios[1]->hasFocus());
    EXPECT_FALSE(radios[1]->isChecked());
    EXPECT_TRUE(seen.empty());

    // The program's changes are no clicks.
    box->setChecked(true);
    radios[2]->setChecked(true);
    box->toggle();
    EXPECT_TRUE(seen.empty());

    // A mouse click is reported once, as its release.
    click(box, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    click(box, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].up.pos, QPoint(5, 5));
}

TEST(Adapters, InsideInclusiveCountsTheFarEdges)
{
    QWidget w;
    w.resize(65, 17);
    struct Case { QPoint p; bool inside; };
    for (const Case& c : {Case{{0, 0}, true}, Case{{65, 17}, true}, Case{{66, 5}, false}, Case{{5, 18}, false},
                          Case{{-1, 5}, false}, Case{{5, -1}, false}}) {
        SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
        EXPECT_EQ(insideInclusive(&w, c.p), c.inside);
    }
}

TEST(Adapters, ReleaseOutsideTheRadioIsReportedAsOutside)
{
    QWidget panel;
    auto* radio = new RadioButton(&panel);
    radio->setGeometry(0, 0, 65, 17);
    panel.show();
    std::vector<MouseUp> ups;
    radio->onMouseUp = [&](const MouseUp& u) { ups.push_back(u); };
    click(radio, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    click(radio, QEvent::MouseButtonRelease, QPoint(90, 5), Qt::LeftButton);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_FALSE(ups[0].inside);
    EXPECT_EQ(ups[0].pos, QPoint(90, 5));
    EXPECT_FALSE(radio->isChecked());
}

TEST(Adapters, VisibleMeansNotHiddenItself)
{
    QWidget form; // never shown
    auto* panel = new QWidget(&form);
    auto* label = new QWidget(panel);
    EXPECT_TRUE(visible(panel));
    EXPECT_TRUE(visible(label));
    EXPECT_FALSE(label->isVisible()); // what Qt's own test would say
    panel->hide();
    EXPECT_FALSE(visible(panel));
    EXPECT_TRUE(visible(label));
    label->setVisible(false);
    EXPECT_FALSE(visible(label));
    form.show();
    panel->show();
    EXPECT_FALSE(visible(label));
}
