#pragma once
// The board flows on their own against the board simulator, as
// tests/main and tests/program run them: a document, a compiler and a
// TBoardFlows without a main window, the slot table's rows, a trace of the
// opcodes the board received between the marks a test sets, and the
// helpers for a board dialog's steps.

#include "CaseName.h"
#include "DialogScript.h"
#include "ProtocolFixture.h"

#include "chart/MessageDialog.h"
#include "main/BoardDialog.h"
#include "main/BoardFlows.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SystemWord.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace boardflows_test {

using boardsim::Copy;
using boardsim::Record;
namespace mb = plat::mb;

// Slot rows as the slot table lists them: "M1 ..." .. "M80 ...", "S1 ..".."S5 ...".
void appendRows(QString& list, int first, int last)
{
    for (int k = first; k <= last; ++k) {
        const QString label = k < 80 ? QStringLiteral("M%1").arg(k + 1) : QStringLiteral("S%1").arg(k - 79);
        list += QStringLiteral(",\"%1  --/-- --:--\"").arg(label);
    }
    if (list.startsWith(u',')) list.remove(0, 1);
}

class BoardFlowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.ready()) << board.statusLines.join('\n').toStdString();
        doc.Hooks.showStatus = [this](const QString& s) { board.statusLines << s; };
        doc.Hooks.changed = [this] { ++redraws; };
        comp.Hooks.QvdClear = [this] { qvd.clear(); };
        comp.Hooks.QvdAdd = [this](const QString& row) { qvd << row; };
        comp.Hooks.ListClear = [this] { list.clear(); };
        comp.Hooks.ListAdd = [this](const QStringList& c) { list << c.join(u'|'); };
        flows.Scenario.TextWidth = [](const QString& t) { return int(t.size()) * 6; };
        flows.Hooks.GetMotionList = [](QString& l) { appendRows(l, 0, 79); };
        flows.Hooks.GetScenarioList = [](QString& l) { appendRows(l, 80, 84); };
        flows.Hooks.BusyChanged = [this](bool running) { busyChanges.push_back(running); };
        ChooserIndex = -1;
        board.statusLines.clear();
        board.sim().clearLog();
    }

    // The opcodes the board received since the last call, as "F1 FC ...".
    QString newOps()
    {
        const auto requests = board.sim().entries(boardsim::LogKind::Request);
        QStringList ops;
        for (size_t i = seenRequests; i < requests.size(); ++i)
            ops << QStringLiteral("%1").arg(requests[i].opcode, 2, 16, QChar(u'0')).toUpper();
        seenRequests = requests.size();
        return ops.join(u' ');
    }
    // Appends a trace mark: the opcodes sent since the last mark, then name.
    void mark(const QString& name)
    {
        const QString ops = newOps();
        if (!ops.isEmpty()) trace << ops;
        trace << name;
    }
    QString traceText()
    {
        mark(QString());
        trace.removeLast();
        return trace.join(u' ');
    }
    std::vector<boardsim::Bytes> requests(int opcode) { return board.sim().requests(opcode); }

    // Answers the slot chooser: checks its texts, list and preset, then picks
    // row pick (-1: none) and presses OK, or Cancel when cancel is set.
    void expectChooser(const QString& caption, const QString& prompt, int rows, int preset, int pick,
                       bool cancel = false, std::function<void()> meanwhile = {})
    {
        script.expectModal([=](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), caption);
            EXPECT_EQ(d->findChild<QLabel*>("Prompt")->text(), prompt);
            auto* combo = d->findChild<QComboBox*>("List");
            EXPECT_EQ(combo->count(), rows);
            EXPECT_EQ(combo->currentIndex(), preset);
            combo->setCurrentIndex(pick);
            if (meanwhile) meanwhile();
            d->findChild<QPushButton*>(cancel ? "Cancel" : "OK")->click();
            return d->result();
        });
    }

    // A motion chart of n pose items chained by main links, the first the start.
    void motionChain(int n)
    {
        doc.Kind = ckMotion;
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(doc.NewItem(10, 10 + 40 * i, itPose), i);
            if (i > 0) {
                const int l = doc.AppendLinks(1);
                doc.Links[size_t(l)].Origin = i - 1;
                doc.Links[size_t(l)].Final = i;
            }
        }
        doc.Start = 0;
    }
    // A scenario chart of motion references to the slots, chained.
    void scenarioChain(const std::vector<int>& motions)
    {
        doc.Kind = ckScenario;
        for (size_t i = 0; i < motions.size(); ++i) {
            ASSERT_EQ(doc.NewItem(10, 10 + 40 * int(i), itMotion), int(i));
            doc.Items[i].Speed = uint8_t(motions[i]);
            if (i > 0) {
                const int l = doc.AppendLinks(1);
                doc.Links[size_t(l)].Origin = int(i) - 1;
                doc.Links[size_t(l)].Final = int(i);
            }
        }
        doc.Start = 0;
    }

    QString lastStatus() const { return board.statusLines.isEmpty() ? QString() : board.statusLines.last(); }

    // A step that sets the trace mark name and succeeds.
    std::function<bool(QByteArray&)> marks(const QString& name)
    {
        return [this, name](QByteArray&) {
            mark(name);
            return true;
        };
    }

    // Runs a flow with a board command that fails: fault goes on from the
    // start of the flow, or from the status after on. The statuses of the
    // flow, in order, are expected.
    void expectFailedCommand(const std::function<void()>& flow, boardsim::Fault (*fault)(), const char* after,
                             const std::vector<const char*>& statuses)
    {
        board.statusLines.clear();
        const QString from = QString::fromUtf8(after);
        bool armed = from.isEmpty();
        if (armed) board.sim().addFault(fault());
        doc.Hooks.showStatus = [&](const QString& s) {
            board.statusLines << s;
            if (!armed && s == from) {
                board.sim().addFault(fault());
                armed = true;
            }
        };
        flow();

        EXPECT_TRUE(script.done());
        QStringList expected;
        for (const char* s : statuses) expected << QString::fromUtf8(s);
        EXPECT_EQ(board.statusLines, expected);
        EXPECT_FALSE(flows.FlowBusy());
        doc.Hooks.showStatus = [this](const QString& s) { board.statusLines << s; };
    }

    // The flows switch the status streams on and off around their dialogs;
    // the board sends no stream packet here, so none lands inside a reply of
    // the brackets (tests/protocol shows a packet inside a reply on purpose).
    ProtocolFixture board{boardsim::Options{.streams = false}};
    DialogScript script;
    TChartDocument doc;
    TCompiler comp{doc};
    TBoardFlows flows{doc, comp};
    QStringList qvd, list, trace;
    std::vector<bool> busyChanges;
    int redraws = 0;
    size_t seenRequests = 0;
};

// Going to sleep: read word, read live line, write freed line, write word,
// write line back. Waking: read word, write word.
inline const QString Sleep = QStringLiteral("F1 FC FD F2 FD");
inline const QString Wake = QStringLiteral("F1 F2");

// The qCritical messages while it lives.
class CriticalMessages {
public:
    CriticalMessages()
    {
        lines().clear();
        previous_ = qInstallMessageHandler(&CriticalMessages::collect);
    }
    ~CriticalMessages() { qInstallMessageHandler(previous_); }
    CriticalMessages(const CriticalMessages&) = delete;
    CriticalMessages& operator=(const CriticalMessages&) = delete;

    const QStringList& list() const { return lines(); }

private:
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtCriticalMsg) lines() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

// A dialog of a test's own, with a button name and steps only.
inline TBoardDialog dialogOf(const QString& buttonName, std::vector<TBoardStep> steps, bool holdsMessages = false,
                             const QObject* owner = nullptr)
{
    TBoardDialog d;
    d.ButtonName = buttonName;
    d.HoldsMessages = holdsMessages;
    d.Owner = owner;
    d.Steps = std::move(steps);
    return d;
}

// The steps of dialog named name: their Run replaced by run (null: the
// step is missing). A name the dialog has no step of fails the test.
inline void replaceSteps(TBoardDialog& dialog, const QString& name, const std::function<bool(QByteArray&)>& run)
{
    int found = 0;
    for (TBoardStep& step : dialog.Steps) {
        if (step.Name != name) continue;
        step.Run = run;
        ++found;
    }
    EXPECT_GT(found, 0) << dialog.ButtonName.toStdString() << " has no step " << name.toStdString();
}

} // namespace boardflows_test
