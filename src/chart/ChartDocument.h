#pragma once
// The chart document: the items (boxes) and links (arrows) of one motion or
// scenario chart, its start item and kind, and the item clipboard. The main
// window holds exactly one for the whole run; everything else works on it by
// index.

#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

using TChannelWord = uint16_t;
constexpr int ChannelCount = 24;
using TChannelWords = std::array<TChannelWord, ChannelCount>;

// Item types. The byte can hold any value: values without a name behave as
// itOther.
using TItemType = uint8_t;
constexpr TItemType itPose = 0;
constexpr TItemType itSetting = 1;
constexpr TItemType itBranch = 2;
constexpr TItemType itJump = 3;
constexpr TItemType itEnd = 4;
constexpr TItemType itMixing = 6;
constexpr TItemType itMotion = 7;
constexpr TItemType itOther = 255;

using TChartKind = uint8_t;
constexpr TChartKind ckMotion = 0;
constexpr TChartKind ckScenario = 7;

using TLinkKind = uint8_t;
constexpr TLinkKind lkMain = 0;
constexpr TLinkKind lkBranch = 1;

struct TChartItem {
    bool Selected = false;
    int32_t Width = 50;
    int32_t Height = 30;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Color = 0xFFFFFF;
    QString Name;
    TItemType Type = itPose;
    TChannelWords Prm{};
    uint8_t Speed = 1;
};

struct TChartLink {
    bool Selected = false;
    TLinkKind Kind = lkMain;
    int32_t Origin = -1;
    int32_t Final = -1;
    std::vector<QPoint> Points;  // bend points, origin side first
};

// What the last copy took: positions relative to the copy anchor, link ends
// as indices into the clipboard items.
struct TItemClipboard {
    std::vector<TChartItem> Items;
    std::vector<TChartLink> Links;
    bool empty() const { return Items.empty(); }
};

class TChartDocument {
public:
    std::vector<TChartItem> Items;
    std::vector<TChartLink> Links;
    int32_t Start = -1;
    TChartKind Kind = ckMotion;
    TItemClipboard Clipboard;
};
