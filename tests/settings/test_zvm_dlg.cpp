// The serial-servo list against the board simulator: opening (both masks,
// no servo read), reading all servos with and without the serial-servo
// mode, the rows it shows, editing one servo in the parameter editor,
// dragging one servo's block onto another, and the board settings after a
// failed read.
#include "settings/ZVMDlg.h"
#include "ZvmTestBlocks.h"

#include "DialogScript.h"
#include "FormInput.h"
#include "ProtocolFixture.h"
#include "TempDir.h"
#include "UserInput.h"

#include "editors/PrmDlg.h"
#include "protocol/Cmd.h"
#include "serial/CommX.h"
#include "settings/ZVMPrm.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace zvmtest;
using boardsim::Bytes;
using boardsim::Copy;
using boardsim::LogKind;
using boardsim::Record;

namespace {

// Opcodes of the four servo commands. requests() keeps the channel byte for any opcode from
// ReadSio through WritePwm, so these four must stay one contiguous range in this order.
constexpr uint8_t ReadSio = 0xD8, WriteSio = 0xD9, ReadPwm = 0xDA, WritePwm = 0xDB;
// Read before any servo work. Its argument byte says which copy of the word is read, and 0x00 is
// the working copy (see the read-all test).
constexpr uint8_t ReadWord = 0xF1;

// (opcode, channel byte) of a request, or (opcode) for one without an argument.
using Request = std::vector<int>;

// Drops the trailing check byte. Blocks are then compared in the same form the simulator stores
// and written() returns.
QByteArray withoutCheck(QByteArray b)
{
    b.chop(1);
    return b;
}

// Channels 1 and 4 serial servos, 2 and 24 PWM servos, 3 with the serial
// bit but without the ZVM function, every other channel without either.
class ZvmList : public ::testing::Test {
protected:
    // The order matters. The board must be ready before anything talks to it. The channel names
    // and their look must be in the dialog before FillList builds the rows. The global ZVMPrm must
    // point at this fixture's editor so the double-click tests see it as the modal dialog.
    void SetUp() override
    {
        // An assertion here ends the test before any step runs. The simulator's status lines say
        // why it never became ready.
        ASSERT_TRUE(board.ready()) << board.statusLines.join('\n').toStdString();
        names = std::make_unique<TPrmDlg>();
        names->SetChannelName(1, QStringLiteral("右肩"));
        // The dialog keeps a pointer into names. names is declared before dlg, so it is destroyed
        // after dlg.
        dlg.SetChannelLook(&names->Look());
        // The dialog opens the editor through this global. It is reset in TearDown because the
        // editor dies with the fixture.
        ZVMPrm = &editor;

        // Read least-significant bit first, the function mask 0x0B,0x00,0x80 sets channels 1, 2, 4
        // and 24. The serial mask 0x0D sets channels 1, 3 and 4. Together they give the layout the
        // fixture is named for.
        board.sim().setRecord(Record::ZvmChannelMask, {0x0B, 0x00, 0x80});
        board.sim().setRecord(Record::SerialServoMask, {0x0D, 0x00, 0x00});
        // sio4 starts as a copy of sio1 with four bytes changed. Byte 1 shows as Stretch1 "11",
        // and byte 7 gets its low bit set, so Reverse shows ON. Row 4 therefore differs from row
        // 1, and a drop of one onto the other is visible.
        sio1 = withoutCheck(serialBlock());
        sio4 = sio1;
        sio4[1] = 11, sio4[7] = char(0xF9), sio4[27] = char(222), sio4[20] = char(0x42);
        // pwm24 differs from pwm2 in byte 3, shown as 9 where row 2 shows 7. It also differs in
        // byte 7, whose low bit turns OFF into ON.
        pwm2 = withoutCheck(pwmBlock());
        pwm24 = pwm2;
        pwm24[3] = 9, pwm24[7] = char(0x81);
        // The simulator indexes servos from zero, as the channel byte of every request does:
        // channel 1 is 0, channel 24 is 23.
        board.sim().setZvmSioParams(0, ProtocolFixture::toB(sio1));
        board.sim().setZvmSioParams(3, ProtocolFixture::toB(sio4));
        board.sim().setZvmPwmParams(1, ProtocolFixture::toB(pwm2));
        board.sim().setZvmPwmParams(23, ProtocolFixture::toB(pwm24));

        // A view this tall holds all 24 rows with empty viewport below them. belowTheRows() relies
        // on that to hit no row.
        dlg.resize(1100, 900);  // the 24 rows and some room below them
        dlg.show();
        // These are the same two calls the dialog makes when it opens. The log is then cleared so
        // each test's requests() sees only its own traffic.
        ASSERT_TRUE(dlg.ReadChannelMasks());
        dlg.FillList();
        board.sim().clearLog();
    }
    void TearDown() override
    {
        ZVMPrm = nullptr;
    }

    // Writes the working copy of the system word. Off clears the whole word, not just the mode
    // bit.
    void setMode(bool on) { board.sim().setSystemWord(Copy::Working, on ? boardsim::kSwZvmMode : 0); }

    // Row texts for a one-based channel. A missing row returns "<no row>", which never equals an
    // expected list, so the comparison fails instead of crashing.
    QStringList row(int channel) const
    {
        QStringList texts;
        const QTreeWidgetItem* item = dlg.ZVMList->topLevelItem(channel - 1);
        if (!item) return {QStringLiteral("<no row>")};
        for (int c = 0; c < TZVMDlg::ColumnCount; ++c) texts << item->text(c);
        return texts;
    }
    // A row with No, Name and Servo only.
    static QStringList bare(int channel, const QString& name, const QString& servo)
    {
        // Pads to ColumnCount with empty strings. The result is a row whose servo has not been
        // read, or whose read failed.
        QStringList texts{QString::number(channel), name, servo};
        while (texts.size() < TZVMDlg::ColumnCount) texts << QString();
        return texts;
    }

    // Viewport coordinates, which is what mouse() and the drag handlers take.
    QPoint centreOf(int channel) const
    {
        return dlg.ZVMList->visualItemRect(dlg.ZVMList->topLevelItem(channel - 1)).center();
    }
    // Twenty pixels below the last row's bottom edge. That lies inside the viewport because of the
    // size set in SetUp, and no item is there.
    QPoint belowTheRows() const
    {
        const QRect last = dlg.ZVMList->visualItemRect(dlg.ZVMList->topLevelItem(cmd::ChannelCount - 1));
        return {last.center().x(), last.bottom() + 20};
    }
    // Events are built in viewport coordinates, with the global point mapped from them. The
    // causing button is always the left one. `buttons` is the set still held, so a release passes
    // NoButton. sendEvent delivers the event at once, so the handlers have run when this returns.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QWidget* view = dlg.ZVMList->viewport();
        QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }
    // What the list gets from a user's double-click at a point.
    void doubleClick(QPoint at)
    {
        // Qt's own order for a double-click: press, release, double-click, release.
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Channel 0 clears the selection. Any other channel is added to the current selection without
    // clearing it, so each test selects at most once.
    void select(int channel)
    {
        if (channel == 0) {
            dlg.ZVMList->clearSelection();
            return;
        }
        dlg.ZVMList->topLevelItem(channel - 1)->setSelected(true);
    }

    // Every request the board got: opcode and, for the servo commands, the
    // channel byte.
    std::vector<Request> requests()
    {
        // Frames are reduced for comparison. Empty frames are skipped. Servo commands with at
        // least one argument keep their channel byte. Every other request keeps only its opcode,
        // so the system-word read's argument is checked separately.
        std::vector<Request> out;
        for (const Bytes& r : board.sim().requests()) {
            if (r.empty()) continue;
            if (r[0] >= ReadSio && r[0] <= WritePwm && r.size() > 1)
                out.push_back({r[0], r[1]});
            else
                out.push_back({r[0]});
        }
        return out;
    }
    // The block of the one write request with this opcode, without the
    // channel byte and the check byte.
    QByteArray written(int opcode)
    {
        // Exactly one such write must exist. Otherwise an empty array comes back and fails every
        // later comparison.
        const auto writes = board.sim().requests(opcode);
        EXPECT_EQ(writes.size(), 1u) << board.sim().dump();
        if (writes.size() != 1) return {};
        const QByteArray frame = ProtocolFixture::toQ(writes.front());
        // A frame of opcode, channel, N block bytes and check byte is N+3 long. Taking N bytes
        // from offset 2 leaves just the block.
        return frame.mid(2, frame.size() - 3);
    }

    // Double-clicks the row of channel, which opens the parameter editor;
    // inside works in the shown editor before it closes (without OK). True
    // when the editor opened.
    bool inEditorOf(int channel, const std::function<void()>& inside)
    {
        // The editor is shown inside the scripted modal so focus, key and wheel input reach its
        // controls. It is then hidden and Rejected returned, as the close box does. The dialog
        // still writes the block after that.
        DialogScript script;
        script.expectModal([&](QDialog*) {
            editor.show();
            inside();
            editor.hide();
            return int(QDialog::Rejected);
        });
        doubleClick(centreOf(channel));
        // True only if the scripted modal actually came up.
        return script.done();
    }

    // Members are built in declaration order and destroyed in reverse. dlg therefore goes first,
    // before the editor and names it points at.
    TempHome home;
    ProtocolFixture board;
    std::unique_ptr<TPrmDlg> names;
    TZVMPrm editor;
    TZVMDlg dlg;
    QByteArray sio1, sio4, pwm2, pwm24;
};

// The same name SetUp gives channel 1.
const QString kName1 = QStringLiteral("右肩");

} // namespace

// The cases below print as their names.
template <class Case>
    requires requires(const Case& c) { c.name.c_str(); }
// gtest finds this by argument-dependent lookup when it prints a parameter. The constraint limits
// it to the case structs, which carry a std::string name.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// ---- opening and the rows ---------------------------------------------------------

TEST_F(ZvmList, OpeningReadsBothMasksAndNoServo)
{
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ZVM"));
    // Repeats the opening steps after SetUp cleared the log, so the requests below are only those
    // two steps.
    ASSERT_TRUE(dlg.ReadChannelMasks());
    dlg.FillList();
    // Two requests without an argument and no servo command: opening reads the masks only.
    EXPECT_EQ(requests(), (std::vector<Request>{{0xDC}, {0xE9}}));
    ASSERT_EQ(dlg.ZVMList->topLevelItemCount(), 24);
    EXPECT_EQ(row(1), bare(1, kName1, QStringLiteral("SIO")));
    EXPECT_EQ(row(2), bare(2, names->ChannelName(2), QStringLiteral("PWM")));
    // The serial bit without the function bit leaves the Servo column empty.
    EXPECT_EQ(row(3), bare(3, names->ChannelName(3), QString()));  // serial bit alone
    EXPECT_EQ(row(4), bare(4, names->ChannelName(4), QStringLiteral("SIO")));
    // Channel 23 has neither bit.
    EXPECT_EQ(row(23), bare(23, names->ChannelName(23), QString()));
    EXPECT_EQ(row(24), bare(24, names->ChannelName(24), QStringLiteral("PWM")));
}

TEST_F(ZvmList, ReadAllWithoutTheModeWarnsAndReadsOnlyTheWord)
{
    // The working word reads back without the mode bit. The dialog then warns, and the script
    // answers OK.
    setMode(false);
    DialogScript script;
    script.expectMessage(QString(), TZVMDlg::ZvmModeWarning, plat::mb::IdOk);
    dlg.SioReadBtn->click();
    EXPECT_TRUE(script.done());
    // Nothing follows the word read: no servo is read after the warning.
    EXPECT_EQ(requests(), (std::vector<Request>{{ReadWord}}));
    EXPECT_EQ(board.sim().requests(ReadWord).front()[1], 0x00) << "the working word";
    // Row 1 stays as FillList left it, with no values.
    EXPECT_EQ(row(1), bare(1, kName1, QStringLiteral("SIO")));
    EXPECT_TRUE(dlg.isEnabled());
}

TEST_F(ZvmList, ReadAllReadsEachServoWithItsCommandWhileTheDialogIsDisabled)
{
    // The watch callback runs on the simulator's side. onUiThread samples the dialog's enabled
    // state on the GUI thread, once per servo read.
    setMode(true);
    std::vector<bool> enabledDuringReads;
    board.whenBoardLogs(
        [](const boardsim::LogEntry& e) {
            return e.kind == LogKind::Request && (e.opcode == ReadSio || e.opcode == ReadPwm);
        },
        [&](const boardsim::LogEntry&) {
            ProtocolFixture::onUiThread([&] { enabledDuringReads.push_back(dlg.isEnabled()); });
        });
    dlg.SioReadBtn->click();
    // Dropped here because the callbacks capture locals of this test by reference.
    board.clearBoardWatches();

    // Servos are read in channel order, each with its own kind's command and a zero-based channel
    // byte. Channel 3 is skipped because it lacks the function bit.
    EXPECT_EQ(requests(), (std::vector<Request>{{ReadWord}, {ReadSio, 0}, {ReadPwm, 1}, {ReadSio, 3}, {ReadPwm, 23}}));
    // Four reads, all made while the dialog was disabled. It is enabled again afterwards.
    EXPECT_EQ(enabledDuringReads, std::vector<bool>(4, false));
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_EQ(row(1), (QStringList{"1", kName1, "SIO", "64", "65", "66", "67", "68", "69", "5", "3", "2", "OFF",
                                   "100", "30", "9000", "4500", "180", "OFF"}));
    EXPECT_EQ(row(4).mid(2), (QStringList{"SIO", "11", "65", "66", "67", "68", "69", "5", "3", "2", "ON", "100", "30",
                                          "9000", "4500", "222", "ON"}));
    EXPECT_EQ(row(2).mid(2), (QStringList{"PWM", "3", "2", "4", "3", "5", "1", "7", "4", "1", "OFF", "6", "2", "30",
                                          "30", "", ""}));
    // Columns 9 to 12 of row 24 show 9, 4, 1, ON where row 2 shows 7, 4, 1, OFF. These are the two
    // bytes changed in SetUp.
    EXPECT_EQ(row(24).mid(9, 4), (QStringList{"9", "4", "1", "ON"}));
    EXPECT_EQ(row(3), bare(3, names->ChannelName(3), QString()));
    // The simulator saw no malformed request during the whole read.
    EXPECT_TRUE(board.sim().errors().empty()) << board.sim().dump();
}

// The two PWM limit words and the power-free byte, and the column texts each should give.
struct PwmLimitCase {
    std::string name;
    int limitL, limitR, powerFree;
    QString shownL, shownR, shownPowerFree;
};

class ZvmListPwmLimits : public ZvmList, public ::testing::WithParamInterface<PwmLimitCase> {};

TEST_P(ZvmListPwmLimits, ShownAsStepsFromTheirBase)
{
    // The shown values follow from these cases. LimitL shows (limitL-1700)/10, so 2009 gives 30
    // and 1689 gives -1. LimitR shows (1300-limitR)/10, so 991 gives 30 and 1305 gives 0, since
    // division truncates toward zero. Power free shows the byte /50, so 149 gives 2 and 255 gives
    // 5.
    const PwmLimitCase& c = GetParam();
    QByteArray block = pwm2;
    // The limit words sit at offsets 8 and 10 of the PWM block, and the power-free byte at 12.
    setWord(block, 8, c.limitL);
    setWord(block, 10, c.limitR);
    block[12] = char(c.powerFree);
    board.sim().setZvmPwmParams(1, ProtocolFixture::toB(block));
    setMode(true);
    // Calls the button's handler directly. It runs the same word check and reads as click().
    dlg.SioReadBtnClick();
    const QStringList texts = row(2);
    EXPECT_EQ(texts[TZVMDlg::colLimitL], c.shownL);
    EXPECT_EQ(texts[TZVMDlg::colLimitR], c.shownR);
    EXPECT_EQ(texts[TZVMDlg::colPowerFree], c.shownPowerFree);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ZvmListPwmLimits,
    ::testing::Values(PwmLimitCase{"AtTheBase", 1700, 1300, 50, "0", "0", "1"},
                      PwmLimitCase{"AtTheFarEnd", 2300, 700, 150, "60", "60", "3"},
                      PwmLimitCase{"TruncatedToTens", 2009, 991, 149, "30", "30", "2"},
                      PwmLimitCase{"JustPastTheBaseTruncatedTowardZero", 1695, 1305, 49, "0", "0", "0"},
                      PwmLimitCase{"PastTheBaseNegative", 1689, 1311, 255, "-1", "-1", "5"}),
    caseName<PwmLimitCase>);

// ---- a failed read ----------------------------------------------------------------

struct FailedReadCase {
    std::string name;
    int opcode;
    int channel;
    // DefaultRetryCount for the serial read. A PWM read gets a single attempt.
    int retriesDuring;  // the retry count the read runs with
};

class ZvmListFailedRead : public ZvmList, public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(ZvmListFailedRead, RowKeepsNoNameServoAndTheSettingsComeBack)
{
    const FailedReadCase& c = GetParam();
    setMode(true);
    // The port must start on a timeout other than ZvmTimeOut, so the switch during the read is
    // visible.
    const int timeOut = board.port().TimeOutReceive();
    ASSERT_NE(timeOut, cmd::ZvmTimeOut);
    // Every response to this opcode arrives with a bad check byte, so the read can never succeed.
    board.sim().addFault(boardsim::Fault::badCheck(c.opcode, boardsim::kForever));
    // Both stay -1 if the watched request never goes out, and the checks below then fail.
    int retries = -1, waited = -1;
    board.whenBoardLogs([&](const boardsim::LogEntry& e) { return e.kind == LogKind::Request && e.opcode == c.opcode; },
                        [&](const boardsim::LogEntry&) {
                            ProtocolFixture::onUiThread([&] {
                                // Sampled on the GUI thread at the moment the board logs the
                                // request, so these are the settings the read runs with.
                                retries = cmd::RetryCount;
                                waited = board.port().TimeOutReceive();
                            });
                        });
    dlg.SioReadBtnClick();
    board.clearBoardWatches();

    EXPECT_EQ(retries, c.retriesDuring);
    EXPECT_EQ(waited, cmd::ZvmTimeOut);
    // After the failed read both settings are back: the retry count at its default and the port
    // timeout at its old value.
    EXPECT_EQ(cmd::RetryCount, cmd::DefaultRetryCount);
    EXPECT_EQ(board.port().TimeOutReceive(), timeOut);
    // Passing the row's own Servo text compares only the other columns. They must all be empty,
    // and the next line checks that Servo is not.
    EXPECT_EQ(row(c.channel), bare(c.channel, names->ChannelName(c.channel), row(c.channel)[TZVMDlg::colServo]));
    EXPECT_FALSE(row(c.channel)[TZVMDlg::colServo].isEmpty());
    // The servos of the other kind were still read and shown.
    const int other = c.opcode == ReadSio ? 2 : 1;
    EXPECT_FALSE(row(other)[TZVMDlg::colStretch1].isEmpty());
    EXPECT_TRUE(dlg.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Board, ZvmListFailedRead,
                         ::testing::Values(FailedReadCase{"SerialServoWithRetries", ReadSio, 1, cmd::DefaultRetryCount},
                                           FailedReadCase{"PwmServoInOneAttempt", ReadPwm, 2, 1}),
                         caseName<FailedReadCase>);

// ---- editing one servo ------------------------------------------------------------

TEST_F(ZvmList, DoubleClickEditsTheServoAndWritesTheBlockOnClose)
{
    // The double-click reads the servo, then opens the editor as a modal. Its title is channel
    // number and name. The list dialog is disabled while the editor stays usable.
    setMode(true);
    DialogScript script;
    script.expectModal([&](QDialog* d) {
        EXPECT_EQ(d, &editor);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("1:") + kName1);
        EXPECT_FALSE(dlg.isEnabled());
        EXPECT_TRUE(editor.isEnabled()) << "the editor is a window of its own";
        // Index 4 stands for the stored 5. Index 8 chosen here is stored as 9, one more than the
        // index.
        EXPECT_EQ(editor.Punch->currentIndex(), 4);
        editor.Punch->setCurrentIndex(8);
        return int(QDialog::Rejected);  // the close box
    });
    doubleClick(centreOf(1));
    EXPECT_TRUE(script.done());

    // The close box still ends in a write. The sequence is word check, servo read, then the write
    // of the same zero-based channel.
    EXPECT_EQ(requests(), (std::vector<Request>{{ReadWord}, {ReadSio, 0}, {WriteSio, 0}}));
    QByteArray expected = sio1;
    expected[zvm::PunchByte] = 9;
    EXPECT_EQ(written(WriteSio), expected);
    // The simulator now holds exactly the written block.
    EXPECT_EQ(ProtocolFixture::toQ(board.sim().zvmSioParams(0)), expected);
    EXPECT_EQ(row(1)[TZVMDlg::colPunch], QStringLiteral("9"));
    // Fields the editor left alone keep their read values in the row.
    EXPECT_EQ(row(1)[TZVMDlg::colLimitL], QStringLiteral("9000"));
    // No communication-failure line reached the status lines.
    EXPECT_FALSE(board.statusLines.contains(QStringLiteral("通信失敗")));
    EXPECT_TRUE(dlg.isEnabled());
}

TEST_F(ZvmList, ClosingTheEditorUntouchedWritesLevelsOutsideTheListsAsOne)
{
    setMode(true);
    QByteArray block = pwm2;
    // 7 is a dead-band level outside the editor's list. Closing the editor untouched writes it
    // back as 1, and the row shows 1.
    block[zvm::DeadBandByte] = 7;
    board.sim().setZvmPwmParams(1, ProtocolFixture::toB(block));
    DialogScript script;
    script.expectModal([](QDialog*) { return int(QDialog::Rejected); });
    doubleClick(centreOf(2));
    EXPECT_TRUE(script.done());

    EXPECT_EQ(requests(), (std::vector<Request>{{ReadWord}, {ReadPwm, 1}, {WritePwm, 1}}));
    block[zvm::DeadBandByte] = 1;
    EXPECT_EQ(written(WritePwm), block);
    EXPECT_EQ(row(2)[TZVMDlg::colDeadBand], QStringLiteral("1"));
}

// A change in the parameter editor made with the keyboard or the wheel goes
// into the block written when the editor closes, as a change by the mouse
// does: the servo holds what the editor showed.
struct EditorInputCase {
    std::string name;
    // Also picks the block the expected write starts from: sio1 or pwm2.
    int channel;                       // 1: a serial servo, 2: a PWM servo
    QWidget* (*control)(TZVMPrm&);
    // Nonzero keys go to the focused control, with `text` as the typed character.
    int key;                           // on the focused control; 0: a wheel notch towards the user
    const char* text;
    // The block read, patched to what the servo must hold.
    void (*expect)(const TZVMPrm&, QByteArray&);
};

class ZvmListEditorInput : public ZvmList, public ::testing::WithParamInterface<EditorInputCase> {};

TEST_P(ZvmListEditorInput, GoesIntoTheWrittenBlock)
{
    // The case decides which control gets input. The written block must be the read block plus
    // that one change.
    const EditorInputCase& c = GetParam();
    setMode(true);
    const bool serial = c.channel == 1;
    QByteArray expected = serial ? sio1 : pwm2;
    EXPECT_TRUE(inEditorOf(c.channel, [&] {
        QWidget* control = c.control(editor);
        if (c.key) {
            EXPECT_TRUE(userinput::focus(control));
            userinput::press(c.key, Qt::NoModifier, QString::fromLatin1(c.text));
        } else {
            // A list follows the wheel once a click or Tab gave it the
            // focus; a bar follows it under the pointer.
            if (qobject_cast<QComboBox*>(control)) {
                // A list takes the wheel only once it has focus, so it is focused first. A bar is
                // turned under the pointer without focus.
                EXPECT_TRUE(userinput::focus(control));
            }
            EXPECT_TRUE(userinput::wheel(control, -1));
        }
        // Lets queued signals between the editor's controls settle before `expect` reads them.
        QCoreApplication::processEvents();
        c.expect(editor, expected);
    }));
    // Guards against a case whose input left the block equal to the read one; its write check
    // would then prove nothing.
    EXPECT_NE(expected, serial ? sio1 : pwm2) << "the input changed nothing";
    // Compared as spaced hex so a failure names the differing byte.
    EXPECT_EQ(written(serial ? WriteSio : WritePwm).toHex(' '), expected.toHex(' '));
    EXPECT_EQ(ProtocolFixture::toQ(serial ? board.sim().zvmSioParams(0) : board.sim().zvmPwmParams(1)), expected);
    EXPECT_FALSE(board.statusLines.contains(QStringLiteral("通信失敗")));
}

INSTANTIATE_TEST_SUITE_P(
    Edit, ZvmListEditorInput,
    ::testing::Values(
        EditorInputCase{"SerialPunchDown", 1, [](TZVMPrm& e) -> QWidget* { return e.Punch; }, Qt::Key_Down, "",
                        [](const TZVMPrm&, QByteArray& b) { b[zvm::PunchByte] = 6; }},
        EditorInputCase{"SerialPunchWheel", 1, [](TZVMPrm& e) -> QWidget* { return e.Punch; }, 0, "",
                        [](const TZVMPrm&, QByteArray& b) { b[zvm::PunchByte] = 6; }},
        EditorInputCase{"SerialPunchTypedOne", 1, [](TZVMPrm& e) -> QWidget* { return e.Punch; }, Qt::Key_1, "1",
                        [](const TZVMPrm&, QByteArray& b) { b[zvm::PunchByte] = 10; }},
        EditorInputCase{"SerialReverseTypedO", 1, [](TZVMPrm& e) -> QWidget* { return e.Reverse; }, Qt::Key_O, "o",
                        [](const TZVMPrm&, QByteArray& b) { b[zvm::FlagsByte] = char(0xF1); }},
        EditorInputCase{"SerialStretchBarWheel", 1, [](TZVMPrm& e) -> QWidget* { return e.StrScr1; }, 0, "",
                        [](const TZVMPrm& e, QByteArray& b) {
                            // The edit beside a bar follows its value. Stretch stores the bar
                            // value directly.
                            EXPECT_EQ(e.Edit1->text(), QString::number(e.StrScr1->value()));
                            b[zvm::StretchByte[0]] = char(e.StrScr1->value());
                        }},
        EditorInputCase{"SerialLimitLBarWheel", 1, [](TZVMPrm& e) -> QWidget* { return e.LimitL; }, 0, "",
                        [](const TZVMPrm& e, QByteArray& b) {
                            // LimitL stores ten times the bar value.
                            EXPECT_EQ(e.Edit7->text(), QString::number(e.LimitL->value() * 10));
                            setWord(b, zvm::LimitLByte, e.LimitL->value() * 10);
                        }},
        EditorInputCase{"PwmStretchDown", 2, [](TZVMPrm& e) -> QWidget* { return e.Stretch1; }, Qt::Key_Down, "",
                        [](const TZVMPrm&, QByteArray& b) { b[zvm::StretchByte[0]] = 4; }},
        EditorInputCase{"PwmPowerFreeWheel", 2, [](TZVMPrm& e) -> QWidget* { return e.PowFreeP; }, 0, "",
                        [](const TZVMPrm&, QByteArray& b) { b[zvm::PowerFreeByte] = char(150); }},
        EditorInputCase{"PwmLimitRBarWheel", 2, [](TZVMPrm& e) -> QWidget* { return e.LimitR; }, 0, "",
                        [](const TZVMPrm& e, QByteArray& b) {
                            // LimitR stores 1300 minus ten times the bar value, the inverse of the
                            // row's (1300-limitR)/10.
                            EXPECT_EQ(e.Edit8->text(), QString::number(e.LimitR->value() * 10));
                            setWord(b, zvm::LimitRByte, 1300 - 10 * e.LimitR->value());
                        }}),
    caseName<EditorInputCase>);

// A wheel turn over a list that has not the focus (the pointer passing over
// it) changes no choice, so the block written on the close is the block read.
struct PassingWheelCase {
    std::string name;
    int channel;  // 1: a serial servo, 2: a PWM servo
    // The list that gets the wheel turns.
    QComboBox* (*list)(TZVMPrm&);
    QWidget* (*focused)(TZVMPrm&);  // where the focus is meanwhile
};

class ZvmListEditorPassingWheel : public ZvmList, public ::testing::WithParamInterface<PassingWheelCase> {};

// Focus sits on another control while notches go over the list. The list must keep its choice and
// not take focus. The write on close must then equal the read block.
TEST_P(ZvmListEditorPassingWheel, ChangesNothingWritten)
{
    const PassingWheelCase& c = GetParam();
    setMode(true);
    const bool serial = c.channel == 1;
    EXPECT_TRUE(inEditorOf(c.channel, [&] {
        QComboBox* list = c.list(editor);
        EXPECT_TRUE(userinput::focus(c.focused(editor)));
        const int before = list->currentIndex();
        // Mixed directions, so a change one way is not cancelled by one the other way.
        for (const int notches : {-1, -1, 1, -1}) EXPECT_TRUE(userinput::wheel(list, notches));
        QCoreApplication::processEvents();
        EXPECT_EQ(list->currentIndex(), before);
        EXPECT_FALSE(list->hasFocus());
    }));
    // The whole block matches what was read, so sio1 and pwm2 hold no levels the editor would
    // rewrite.
    EXPECT_EQ(written(serial ? WriteSio : WritePwm).toHex(' '), (serial ? sio1 : pwm2).toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ZvmListEditorPassingWheel,
    ::testing::Values(
        PassingWheelCase{"SerialPunch", 1, [](TZVMPrm& e) { return e.Punch; },
                         [](TZVMPrm& e) -> QWidget* { return e.Edit1; }},
        PassingWheelCase{"SerialReverse", 1, [](TZVMPrm& e) { return e.Reverse; },
                         [](TZVMPrm& e) -> QWidget* { return e.Punch; }},
        PassingWheelCase{"PwmStretch1", 2, [](TZVMPrm& e) { return e.Stretch1; },
                         [](TZVMPrm& e) -> QWidget* { return e.Speed1; }},
        PassingWheelCase{"PwmSpeed2", 2, [](TZVMPrm& e) { return e.Speed2; },
                         [](TZVMPrm& e) -> QWidget* { return e.Stretch1; }}),
    [](const auto& info) { return info.param.name; });

// The editor's bars with the keyboard: reached by Tab from the edit beside
// them, each key moves the bar as the mouse does (the arrows their way),
// the edit follows, and the block written on the close holds it.
struct BarKeyCase {
    std::string name;
    int channel;  // 1: a serial servo, 2: a PWM servo
    QLineEdit* (*edit)(TZVMPrm&);
    QScrollBar* (*bar)(TZVMPrm&);
    int key;
    // The bar value the key must give, computed from the bar and its value before the key.
    int (*moved)(const QScrollBar&, int before);  // where the key takes the bar
    // The block read, patched to what the servo must hold.
    void (*expect)(const TZVMPrm&, QByteArray&);
};

class ZvmListEditorBarKeys : public ZvmList, public ::testing::WithParamInterface<BarKeyCase> {};

// Tab from the edit must reach its bar. One key then moves the bar, the edit follows, and the
// write on close holds the new value.
TEST_P(ZvmListEditorBarKeys, ReachTheBarAndGoIntoTheWrittenBlock)
{
    const BarKeyCase& c = GetParam();
    setMode(true);
    const bool serial = c.channel == 1;
    QByteArray expected = serial ? sio1 : pwm2;
    EXPECT_TRUE(inEditorOf(c.channel, [&] {
        QScrollBar* bar = c.bar(editor);
        const int before = bar->value();
        // Tabbing from the edit beside the bar must reach the bar itself.
        EXPECT_TRUE(forminput::tabFrom(c.edit(editor), bar)) << "Tab does not reach the bar";
        userinput::press(c.key);
        EXPECT_EQ(bar->value(), c.moved(*bar, before));
        c.expect(editor, expected);
    }));
    EXPECT_NE(expected, serial ? sio1 : pwm2) << "the key changed nothing";
    EXPECT_EQ(written(serial ? WriteSio : WritePwm).toHex(' '), expected.toHex(' '));
    EXPECT_FALSE(board.statusLines.contains(QStringLiteral("通信失敗")));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ZvmListEditorBarKeys,
    ::testing::Values(
        BarKeyCase{"SerialStretchRight", 1, [](TZVMPrm& e) { return e.Edit1; }, [](TZVMPrm& e) { return e.StrScr1; },
                   Qt::Key_Right, [](const QScrollBar&, int before) { return before + 1; },
                   [](const TZVMPrm& e, QByteArray& b) {
                       EXPECT_EQ(e.Edit1->text(), QString::number(e.StrScr1->value()));
                       b[zvm::StretchByte[0]] = char(e.StrScr1->value());
                   }},
        BarKeyCase{"SerialSpeedLeft", 1, [](TZVMPrm& e) { return e.Edit2; }, [](TZVMPrm& e) { return e.SpdrScr1; },
                   Qt::Key_Left, [](const QScrollBar&, int before) { return before - 1; },
                   [](const TZVMPrm& e, QByteArray& b) {
                       EXPECT_EQ(e.Edit2->text(), QString::number(e.SpdrScr1->value()));
                       b[zvm::SpeedByte[0]] = char(e.SpdrScr1->value());
                   }},
        BarKeyCase{"SerialLimitLEnd", 1, [](TZVMPrm& e) { return e.Edit7; }, [](TZVMPrm& e) { return e.LimitL; },
                   Qt::Key_End, [](const QScrollBar& bar, int) { return bar.maximum(); },
                   [](const TZVMPrm& e, QByteArray& b) {
                       EXPECT_EQ(e.Edit7->text(), QString::number(e.LimitL->value() * 10));
                       setWord(b, zvm::LimitLByte, e.LimitL->value() * 10);
                   }},
        BarKeyCase{"PwmLimitRHome", 2, [](TZVMPrm& e) { return e.Edit8; }, [](TZVMPrm& e) { return e.LimitR; },
                   Qt::Key_Home, [](const QScrollBar& bar, int) { return bar.minimum(); },
                   [](const TZVMPrm& e, QByteArray& b) {
                       EXPECT_EQ(e.Edit8->text(), QString::number(e.LimitR->value() * 10));
                       setWord(b, zvm::LimitRByte, 1300 - 10 * e.LimitR->value());
                   }}),
    caseName<BarKeyCase>);

// A write the servo did not take leaves its row showing what the servo
// holds (for an edit, the block as read before it; for a drop, the target
// row as it was) and says so on the status line.
struct FailedWriteCase {
    std::string name;
    // The row taken as the source of the change.
    int from;  // the edited row, or the dragged one
    // The row whose servo the write goes to: the drop's target, or the edited row itself when this
    // is 0.
    int to;    // 0 for an edit, else the drop's target row
    // The fault applied to the write request.
    boardsim::Fault fault;
};

class ZvmListFailedWrite : public ZvmList, public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(ZvmListFailedWrite, RowKeepsWhatTheServoHolds)
{
    const FailedWriteCase& c = GetParam();
    // The written servo is the drop's target, or for an edit the edited row itself.
    const int target = c.to ? c.to : c.from;
    // Channels 1 and 4 are the serial servos in the fixture.
    const bool serial = target == 1 || target == 4;
    setMode(true);
    // Every row shows its servo's block first, so a row that falsely took the new values would
    // differ.
    dlg.SioReadBtnClick();  // every row shows its servo's block
    const QStringList before = row(target);
    ASSERT_FALSE(before[TZVMDlg::colPunch].isEmpty());
    // What the simulator holds before the write. A refused or failed write must leave it
    // unchanged.
    const Bytes held = serial ? board.sim().zvmSioParams(target - 1) : board.sim().zvmPwmParams(target - 1);
    board.statusLines.clear();
    board.sim().clearLog();

    DialogScript script;
    if (c.to) {
        // The drop's read, then its write.
        board.faultAt(2, c.fault);
        select(c.from);
        const QPoint at = centreOf(c.to);
        // Calls the drop handler directly with viewport coordinates of the target row's centre.
        dlg.ZVMListDragDrop(dlg.ZVMList, dlg.ZVMList, at.x(), at.y());
    } else {
        // The mode check, the read, then the write.
        board.faultAt(3, c.fault);
        script.expectModal([&](QDialog*) {
            // Two changes to the block, so the write the fault hits carries new bytes.
            editor.Punch->setCurrentIndex(8);
            editor.Reverse->setCurrentIndex(1);
            return int(QDialog::Rejected);
        });
        doubleClick(centreOf(c.from));
    }
    EXPECT_TRUE(script.done());

    // The write was really sent, so what follows is about handling its failure.
    ASSERT_EQ(board.sim().requests(serial ? WriteSio : WritePwm).empty(), false) << board.sim().dump();
    EXPECT_EQ(serial ? board.sim().zvmSioParams(target - 1) : board.sim().zvmPwmParams(target - 1), held);
    EXPECT_EQ(row(target), before);
    ASSERT_FALSE(board.statusLines.isEmpty());
    // The failure is the last status line, after whatever the earlier steps wrote.
    EXPECT_EQ(board.statusLines.last(), QStringLiteral("通信失敗"));
    EXPECT_TRUE(dlg.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Board, ZvmListFailedWrite,
    ::testing::Values(
        FailedWriteCase{"EditRefused", 1, 0, boardsim::Fault::refuseWrite(WriteSio, boardsim::kForever)},
        FailedWriteCase{"EditUnanswered", 1, 0, boardsim::Fault::mute(WriteSio, boardsim::kForever)},
        FailedWriteCase{"EditLineHungUp", 1, 0, boardsim::Fault::hangUp(WriteSio)},
        FailedWriteCase{"PwmEditUnanswered", 2, 0, boardsim::Fault::mute(WritePwm, boardsim::kForever)},
        FailedWriteCase{"DropRefused", 4, 1, boardsim::Fault::refuseWrite(WriteSio, boardsim::kForever)},
        FailedWriteCase{"DropLineHungUp", 4, 1, boardsim::Fault::hangUp(WriteSio)},
        FailedWriteCase{"PwmDropUnanswered", 24, 2, boardsim::Fault::mute(WritePwm, boardsim::kForever)}),
    caseName<FailedWriteCase>);

struct NoEditCase {
    std::string name;
    // Whether the system word carries the mode bit.
    bool mode;
    // Otherwise the double-clicked channel.
    int channel;  // 0: beside the rows
    // The exact requests expected in the log.
    std::vector<Request> requests;
    // Whether the mode warning must appear.
    bool warning;
};

class ZvmListNoEdit : public ZvmList, public ::testing::WithParamInterface<NoEditCase> {};

TEST_P(ZvmListNoEdit, TheEditorDoesNotOpen)
{
    const NoEditCase& c = GetParam();
    setMode(c.mode);
    // Only this case makes the servo read fail. The editor must then not open.
    if (c.name == "FailedRead") board.sim().addFault(boardsim::Fault::badCheck(ReadSio, boardsim::kForever));
    DialogScript script;  // any dialog but the expected one fails the test
    if (c.warning) script.expectMessage(QString(), TZVMDlg::ZvmModeWarning, plat::mb::IdOk);
    const QStringList before = row(1);
    // Channel 0 double-clicks empty space below the last row.
    doubleClick(c.channel ? centreOf(c.channel) : belowTheRows());
    EXPECT_TRUE(script.done());
    // Each case checks the word first. Only a serial row with the mode gets as far as the read.
    EXPECT_EQ(requests(), c.requests);
    EXPECT_EQ(row(1), before);
    // No case writes to a servo.
    EXPECT_TRUE(board.sim().requests(WriteSio).empty());
    EXPECT_TRUE(dlg.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Edit, ZvmListNoEdit,
    ::testing::Values(NoEditCase{"WithoutTheMode", false, 1, {{ReadWord}}, true},
                      NoEditCase{"ChannelWithoutTheFunction", true, 3, {{ReadWord}}, false},
                      NoEditCase{"BesideTheRows", true, 0, {{ReadWord}}, false},
                      NoEditCase{"FailedRead", true, 1, {{ReadWord}, {ReadSio, 0}}, false}),
    caseName<NoEditCase>);

// ---- drag and drop ----------------------------------------------------------------

struct DragCase {
    std::string name;
    int from;  // the selected row, 0 for none
    // The row under the mouse, in one-based channels.
    int to;    // the row under the mouse, 0 for beside the rows
    // Whether a drag-over must accept and a drop must write.
    bool accepted;
};

class ZvmListDrag : public ZvmList, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ZvmListDrag, OverAcceptsOnlyTheSameKind)
{
    const DragCase& c = GetParam();
    // The mode is left as SetUp made it: drag-over must decide without the board.
    select(c.from);
    const QPoint at = c.to ? centreOf(c.to) : belowTheRows();
    EXPECT_EQ(dlg.ZVMListDragOver(dlg.ZVMList, dlg.ZVMList, at.x(), at.y()), c.accepted);
    // A drag from any control other than the list is refused at the same point.
    EXPECT_FALSE(dlg.ZVMListDragOver(dlg.ZVMList, &editor, at.x(), at.y())) << "from another control";
    // Drag-over decides from the masks alone and sends nothing to the board.
    EXPECT_TRUE(board.sim().requests().empty());
}

TEST_P(ZvmListDrag, DropWritesOnlyWhatTheDragOverAccepts)
{
    // The drop decides again: the drag-over that let it through may be stale.
    const DragCase& c = GetParam();
    // The mode is set so a drop that passes its own check can write.
    setMode(true);
    select(c.from);
    const QPoint at = c.to ? centreOf(c.to) : belowTheRows();
    const QStringList before = c.to ? row(c.to) : QStringList();
    // Called without a drag-over first, so the drop's own check decides.
    dlg.ZVMListDragDrop(dlg.ZVMList, dlg.ZVMList, at.x(), at.y());
    // An accepted drop talks to the board. A refused one sends nothing at all, not even a read.
    EXPECT_EQ(!board.sim().requests().empty(), c.accepted) << board.sim().dump();
    // A refused drop onto a row leaves that row as it was.
    if (!c.accepted && c.to) {
        EXPECT_EQ(row(c.to), before);
    }
    EXPECT_TRUE(dlg.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(DragDrop, ZvmListDrag,
                         ::testing::Values(DragCase{"SerialOntoSerial", 1, 4, true},
                                           DragCase{"OntoItself", 1, 1, true},
                                           DragCase{"PwmOntoPwm", 2, 24, true},
                                           DragCase{"SerialOntoPwm", 1, 2, false},
                                           DragCase{"PwmOntoSerial", 24, 4, false},
                                           DragCase{"OntoAChannelWithoutTheFunction", 1, 3, false},
                                           DragCase{"FromAChannelWithoutTheFunction", 3, 3, false},
                                           DragCase{"BesideTheRows", 1, 0, false},
                                           DragCase{"NothingSelected", 0, 4, false}),
                         caseName<DragCase>);

// `requests` is the exact log a drop from `from` onto `to` must produce.
struct DropCase {
    std::string name;
    int from, to;
    std::vector<Request> requests;
};

class ZvmListDrop : public ZvmList, public ::testing::WithParamInterface<DropCase> {};

TEST_P(ZvmListDrop, CopiesTheWholeBlock)
{
    const DropCase& c = GetParam();
    setMode(true);
    // The first request's opcode tells which kind of servo is copied.
    const bool serial = c.requests.front()[0] == ReadSio;
    // The fixture block of the source channel, as read in SetUp.
    const QByteArray source = c.from == 1 ? sio1 : c.from == 4 ? sio4 : c.from == 2 ? pwm2 : pwm24;
    select(c.from);
    const QPoint at = centreOf(c.to);
    // The source servo is read, and its whole block is written to the target's zero-based channel.
    dlg.ZVMListDragDrop(dlg.ZVMList, dlg.ZVMList, at.x(), at.y());

    EXPECT_EQ(requests(), c.requests);
    EXPECT_EQ(written(serial ? WriteSio : WritePwm), source);
    const Bytes stored = serial ? board.sim().zvmSioParams(c.to - 1) : board.sim().zvmPwmParams(c.to - 1);
    // The target servo holds every byte of the source block, including bytes no editor control
    // shows.
    EXPECT_EQ(ProtocolFixture::toQ(stored), source) << "bytes without a control copied too";
    EXPECT_EQ(row(c.to)[TZVMDlg::colNo], QString::number(c.to));
    // Stretch1 comes from block byte 1, and Reverse from the low bit of byte 7.
    EXPECT_EQ(row(c.to)[TZVMDlg::colStretch1], QString::number(uint8_t(source[1])));
    EXPECT_EQ(row(c.to)[TZVMDlg::colReverse], (source[7] & 1) ? QStringLiteral("ON") : QStringLiteral("OFF"));
    // A drop changes the target's values only. It never adds, removes or reorders rows.
    EXPECT_EQ(dlg.ZVMList->topLevelItemCount(), 24) << "rows never move";
    EXPECT_TRUE(dlg.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(DragDrop, ZvmListDrop,
                         ::testing::Values(DropCase{"OntoItselfWritesTheIdenticalBlock", 1, 1,
                                                    {{ReadSio, 0}, {WriteSio, 0}}},
                                           DropCase{"SerialOntoSerial", 4, 1, {{ReadSio, 3}, {WriteSio, 0}}},
                                           DropCase{"PwmOntoPwm", 24, 2, {{ReadPwm, 23}, {WritePwm, 1}}}),
                         caseName<DropCase>);

TEST_F(ZvmList, DropWithoutTheModeWritesNothing)
{
    // Without the mode bit the drop still reads the source servo, but writes nothing and leaves
    // row 4 as it was.
    setMode(false);
    select(1);
    const QPoint at = centreOf(4);
    const QStringList before = row(4);
    dlg.ZVMListDragDrop(dlg.ZVMList, dlg.ZVMList, at.x(), at.y());
    EXPECT_FALSE(board.sim().requests(ReadSio).empty());
    EXPECT_TRUE(board.sim().requests(WriteSio).empty());
    EXPECT_EQ(row(4), before);
    // The retry count is back at its default after the refused drop.
    EXPECT_EQ(cmd::RetryCount, cmd::DefaultRetryCount);
}
