/*
 * Builds and drives the mixing editor: each channel gets a label, a source list and a gain list,
 * laid out in two blocks of rows on one grid. A close-up of any list runs MixCloseUp, which
 * encodes every row, stores the words through the editor context and, with SYNC, queues sendLive.
 * ShowMix opens an item and decodes its words into the rows. SendMix packs the item's speed and
 * words into a motion line for the board. A list's current index is the source or gain number that
 * DecodeMixWord and MixWord use, so the entries must stay in that order.
 */
#include "MixDlg.h"

#include "chart/ChannelWords.h"
#include "editors/ChannelLook.h"
#include "editors/PoseLayout.h"
#include "main/FormHooks.h"
#include "platform/Adapters.h"
#include "platform/Colors.h"
#include "platform/Guard.h"
#include "protocol/MotionCommands.h"

#include <QGridLayout>

namespace {

// Half of the channels go down each block, channel 1 first.
constexpr int RowsPerColumn = ChannelCount / 2;
// The drop-down shows this many entries before it scrolls.
constexpr int VisibleEntries = 30;
constexpr int LabelWidth = 80;
constexpr int SourceWidth = 72;
constexpr int GainWidth = 72;

// Object names are stem plus channel, for example "MixNum5", and the Tag property holds the
// channel.
plat::CloseUpComboBox* newList(QWidget* parent, const char* stem, int n, const QStringList& entries, int width)
{
    auto* list = new plat::CloseUpComboBox(parent);
    list->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(n));
    list->setProperty("Tag", n);
    plat::setDropDownRows(list, VisibleEntries);
    list->addItems(entries);
    list->setFixedWidth(width);
    return list;
}

} // namespace

TMixDlg::TMixDlg(QWidget* parent) : TFixedItemEditor(parent)
{
    setObjectName(QStringLiteral("MixDlg"));
    setWindowTitle(QStringLiteral("Mixing"));

    const QStringList sources = MixSources();
    const QStringList gains = MixGainList();
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    for (int n = 1; n <= ChannelCount; ++n) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("MixLabel%1").arg(n));
        label->setProperty("Tag", n);
        label->setTextFormat(Qt::PlainText);
        label->setFixedWidth(LabelWidth);
        label->setMargin(2);
        MixLabels[size_t(n)] = label;
        MixNums[size_t(n)] = newList(this, "MixNum", n, sources, SourceWidth);
        MixLists[size_t(n)] = newList(this, "MixList", n, gains, GainWidth);
        MixNums[size_t(n)]->setCurrentIndex(MixSourceOff);
        MixLists[size_t(n)]->setCurrentIndex(MixGainOff);
        // Both lists of every row run the same handler, which re-encodes all rows, not just this
        // one.
        connect(MixNums[size_t(n)], &plat::CloseUpComboBox::closeUp, this, plat::guard([this] { MixCloseUp(); }));
        connect(MixLists[size_t(n)], &plat::CloseUpComboBox::closeUp, this, plat::guard([this] { MixCloseUp(); }));

        // For example, channel 13 gives row 0 and column 4: the second block takes grid columns
        // 4..6, and column 3 is left empty between the blocks.
        const int row = (n - 1) % RowsPerColumn;
        const int column = ((n - 1) / RowsPerColumn) * 4;
        grid->addWidget(label, row, column);
        grid->addWidget(MixNums[size_t(n)], row, column + 1);
        grid->addWidget(MixLists[size_t(n)], row, column + 2);
    }
    // The empty column 3 gets this minimum width, which separates the two blocks.
    grid->setColumnMinimumWidth(3, 12);
    FixSize();
}

void TMixDlg::Connect(TItemEditorHooks& hooks, TEditorContext context, const TChannelLook* look)
{
    look_ = look;
    ConnectEditor(hooks, std::move(context), [this](int32_t index) { ShowMix(index); });
}

QLabel* TMixDlg::MixLabel(int Channel) const { return validChannel(Channel) ? MixLabels[size_t(Channel)] : nullptr; }
plat::CloseUpComboBox* TMixDlg::MixNum(int Channel) const
{
    return validChannel(Channel) ? MixNums[size_t(Channel)] : nullptr;
}
plat::CloseUpComboBox* TMixDlg::MixList(int Channel) const
{
    return validChannel(Channel) ? MixLists[size_t(Channel)] : nullptr;
}

void TMixDlg::showChannelLabels()
{
    for (int n = 1; n <= ChannelCount; ++n) {
        QLabel* label = MixLabels[size_t(n)];
        // look_ is a QPointer, so once the look is destroyed the labels fall back to the default
        // names.
        if (look_) {
            label->setText(look_->Name(n));
            look_->Paint(label, n);
        } else {
            label->setText(pose::DefaultChannelName(n));
        }
    }
}

void TMixDlg::ShowMix(int32_t Item)
{
    // When the item cannot be opened, the rows and caption keep what they showed.
    if (!OpenItem(Item)) return;
    activateWindow();
    const TChartItem* item = Context.Item();
    setWindowTitle(item->Name);
    showChannelLabels();
    for (int n = 1; n <= ChannelCount; ++n) {
        // Each row is reset to OFF, then decoded from word n - 1, because Prm counts from 0 while
        // the rows count from 1.
        MixNums[size_t(n)]->setCurrentIndex(MixSourceOff);
        MixLists[size_t(n)]->setCurrentIndex(MixGainOff);
        DecodeMix(item->Prm[size_t(n - 1)], n);
    }
    MixNums[1]->setFocus();
    // The first source list gets the focus.
    if (Context.Sync()) sendLive();
}

void TMixDlg::DecodeMix(TChannelWord Word, int Channel)
{
    if (!validChannel(Channel)) return;
    const TMixChoice choice = DecodeMixWord(Word);
    MixNums[size_t(Channel)]->setCurrentIndex(choice.Source);
    MixLists[size_t(Channel)]->setCurrentIndex(choice.Gain);
}

TChannelWord TMixDlg::EncodeMix(int Channel) const
{
    // A channel outside 1..24 gives the word of OFF with no gain.
    if (!validChannel(Channel)) return MixWord(MixSourceOff, MixGainOff);
    return MixWord(MixNums[size_t(Channel)]->currentIndex(), MixLists[size_t(Channel)]->currentIndex());
}

void TMixDlg::MixCloseUp()
{
    TChannelWords words{};
    for (int n = 1; n <= ChannelCount; ++n) words[size_t(n - 1)] = EncodeMix(n);
    // When the item can no longer be stored (the context has lost it), nothing is sent either.
    if (!Context.Store([&words](TChartItem& item) { item.Prm = words; })) return;
    if (Context.Sync()) sendLive();
}

void TMixDlg::sendLive()
{
    // One key: the live pose is the whole item, so the last one queued
    // carries every close-up made meanwhile.
    constexpr int LivePose = 0;
    changes_.Run(LivePose, [this] {
        // SYNC is checked again because it may have been unchecked while this send waited in the
        // queue.
        if (Context.Sync()) SendMix();
    });
}

void TMixDlg::SendMix()
{
    const TChartItem* item = Context.Item();
    // A queued send may run after the item is gone; then nothing goes to the board.
    if (!item) return;
    TMotionLine line{};
    // Byte 0 of the line is the item's speed; the 24 words follow through SetLineWord.
    line[0] = item->Speed;
    for (int i = 0; i < ChannelCount; ++i) SetLineWord(line, i, item->Prm[size_t(i)]);
    // The line's bytes are passed as they lie in memory, MotionLineLen of them.
    cmd::WriteMotionLine(true, false, 0, 0, QByteArray(reinterpret_cast<const char*>(line.data()), cmd::MotionLineLen));
}
