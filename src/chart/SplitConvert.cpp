/*
 * Bulk edits of the selected items: the per-channel conversion and the split. convertItem reads
 * every test and source word from a copy of the item's words taken before any change, and writes
 * into a second copy. The 24 commands therefore see the original words, not one another's results,
 * and a later channel's write to the same slot wins. SplitBetween interpolates the positions and
 * channel words of new pose items between two selected items, and may rewire a selected link
 * through them.
 */
#include "chart/SplitConvert.h"

#include "chart/ChannelWords.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "chart/MessageDialog.h"

namespace {

constexpr int64_t PosMin = cwPosMin;
constexpr int64_t PosMax = cwPosMax;

TChannelWord limitPosition(int64_t v) { return static_cast<TChannelWord>(std::clamp(v, PosMin, PosMax)); }
uint8_t limitSpeed(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 1, 255)); }

bool isPosition(TChannelWord w) { return w >= cwPosMin && w <= cwPosMax; }

bool isMixing(TChannelWord w)
{
    return (w >= cwMixAd1P && w <= 0x9205) || (w >= cwMixPa1P && w <= 0x9A05) || (w >= cwMixAd1R && w <= 0xFEF3);
}

// A decimal number taken to single precision, as the conversion's factors
// are; def when the text is not a number. Values beyond the single range
// stay finite, so every product below is a number.
double singleOr(const QString& text, double def)
{
    const std::optional<double> v = plat::parseFloat(text);
    if (!v || std::isnan(*v)) return def;
    return static_cast<float>(std::clamp(*v, -double(FLT_MAX), double(FLT_MAX)));
}

// Round(v) after v was limited to lo..hi: a value outside gives the limit
// anyway, and rounding never sees a value it cannot hold.
int64_t roundWithin(double v, double lo, double hi) { return plat::roundHalfEven64(std::clamp(v, lo, hi)); }

// The channel number 1..24 of a COPYTO, READTO or CHANGE argument, else -1.
int channelIndex(const QString& arg)
{
    // "3" gives 2, while "0", "25" or a text that is not a number gives -1.
    const std::optional<int32_t> n = plat::parseInt(arg);
    return n && *n >= 1 && *n <= ChannelCount ? *n - 1 : -1;
}

// The SPD command on the running speed s; stored is the item's stored Speed.
void applySpeed(const QString& arg, int stored, int& s)
{
    if (arg.isEmpty()) return;
    const QChar op = arg.front();
    const QString rest = arg.mid(1);
    // "+" and "-" start from the stored speed, not the running one. With stored 100, "+20" gives
    // 120 even after an earlier SPD changed s.
    if (op == QLatin1Char('+')) {
        s = limitSpeed(int64_t(stored) + plat::strToIntDef(rest, 0));
    } else if (op == QLatin1Char('-')) {
        s = limitSpeed(int64_t(stored) - plat::strToIntDef(rest, 0));
    } else if (op == QLatin1Char('*')) {
        // "*" and "/" scale the running speed. The product is held to 0..256 before rounding, and
        // limitSpeed then lifts 0 to 1 and lowers 256 to 255. For example, 100 and "*1.5" give
        // 150.
        s = limitSpeed(roundWithin(s * singleOr(rest, 1.0), 0, 256));
    } else if (op == QLatin1Char('/')) {
        const double x = singleOr(rest, 1.0);
        if (x != 0.0) s = limitSpeed(roundWithin(s / x, 0, 256));  // "/0" keeps the speed
    } else if (const std::optional<int32_t> n = plat::parseInt(arg)) {
        s = limitSpeed(*n);
    }
}

void convertItem(TChartItem& item, const QStringList& texts)
{
    const TChannelWords w = item.Prm;  // every test and every value read uses these
    TChannelWords W = w;
    const int stored = item.Speed;
    int s = stored;
    for (int j = 0; j < ChannelCount; ++j) {
        // Channels beyond the list get an empty keyword, which matches no command.
        QString keyword = j < texts.size() ? texts[j] : QString();
        QString arg;
        SplitCommand(keyword, arg);
        const TChannelWord wj = w[j];
        if (keyword == QLatin1String("COPYTO")) {
            // COPYTO(n) puts this channel's word into channel n; READTO(n) does the reverse;
            // CHANGE(n) swaps the two.
            if (const int n = channelIndex(arg); n >= 0) W[n] = wj;
        } else if (keyword == QLatin1String("READTO")) {
            if (const int n = channelIndex(arg); n >= 0) W[j] = w[n];
        } else if (keyword == QLatin1String("CHANGE")) {
            if (const int n = channelIndex(arg); n >= 0) {
                W[n] = wj;
                W[j] = w[n];
            }
        } else if (keyword == QLatin1String("REVERSE")) {
            // A position is mirrored about the centre, so centre+100 becomes centre-100; a mixing
            // word has its reverse bit toggled instead.
            if (isPosition(wj)) W[j] = static_cast<TChannelWord>(2 * cwPosCenter - wj);
            else if (isMixing(wj)) W[j] = ToggleReverseBit(wj);
        } else if (keyword == QLatin1String("ADD")) {
            if (isPosition(wj)) W[j] = limitPosition(int64_t(wj) + plat::strToIntDef(arg, 0));
        } else if (keyword == QLatin1String("MUL")) {
            if (isPosition(wj)) {
                // MUL scales the distance from the centre. A factor that is not a number counts as
                // 0, which puts the channel on the centre.
                const double v = (int(wj) - cwPosCenter) * singleOr(arg, 0.0);
                W[j] = limitPosition(cwPosCenter + roundWithin(v, -cwPosCenter, cwPosCenter));
            }
        } else if (keyword == QLatin1String("PRM")) {
            // PRM sets the word to centre plus the argument, also for words below cwPosMin, as
            // long as they are not above cwPosMax.
            if (wj <= cwPosMax) W[j] = limitPosition(cwPosCenter + int64_t(plat::strToIntDef(arg, 0)));
        } else if (keyword == QLatin1String("SPD")) {
            // SPD counts only on a channel that holds a position. Several such channels apply in
            // channel order to the running speed.
            if (isPosition(wj)) applySpeed(arg, stored, s);
        }
    }
    item.Prm = W;
    item.Speed = static_cast<uint8_t>(s);
}

} // namespace

void SplitCommand(QString& S, QString& Arg)
{
    Arg.clear();
    QString upper = S;
    // Only ASCII letters are upper-cased; any other character is kept as it is.
    for (QChar& ch : upper)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ch = QChar(ch.unicode() - 'a' + 'A');
    QString keyword;
    bool inArg = false;
    for (QChar ch : upper) {
        // Blanks are dropped everywhere, inside the argument too.
        if (ch == QLatin1Char(' ')) continue;
        if (!inArg) {
            // Only the first "(" switches to the argument; after it, every parenthesis is dropped.
            if (ch == QLatin1Char('(')) inArg = true;
            else keyword += ch;
        } else if (ch != QLatin1Char('(') && ch != QLatin1Char(')')) {
            Arg += ch;
        }
    }
    S = keyword;
}

TChannelWord ToggleReverseBit(TChannelWord word)
{
    const TWordSplit s = SplitWord(word);
    return static_cast<TChannelWord>(s.Base + (s.Offset ^ 0x40));
}

void ConvertSelected(TChartDocument& doc, const QStringList& commandTexts)
{
    // The selected-count check spares the walk over the items when nothing is selected.
    if (doc.SelectedItemCount() == 0) return;
    for (TChartItem& item : doc.Items)
        if (item.Selected && item.Type != itBranch) convertItem(item, commandTexts);
}

void ConvertSelected(TChartDocument& doc, const CompilerHooks& hooks)
{
    ConvertSelected(doc, hooks.conversionTexts());
}

void SplitBetween(TChartDocument& doc)
{
    // The two selected items, lower index first.
    int32_t b = -1;
    int32_t d = -1;
    // Exactly two items must be selected. The loop gives the lower index to b and the higher to d.
    if (doc.SelectedItemCount() != 2) return;
    for (int32_t i = 0; i < static_cast<int32_t>(doc.Items.size()); ++i) {
        if (!doc.Items[i].Selected) continue;
        (b < 0 ? b : d) = i;
    }
    if (doc.Kind == ckScenario) return;

    bool joined = false;
    const int32_t links = doc.SelectedLinkCount();
    // Two or more selected links cancel the split. One link must join b and d in either direction,
    // and is turned so that it leaves b.
    if (links >= 2) return;
    if (links == 1) {
        const auto link = std::find_if(doc.Links.begin(), doc.Links.end(),
                                       [](const TChartLink& l) { return l.Selected; });
        if (link->Origin == d && link->Final == b) std::swap(b, d);
        else if (!(link->Origin == b && link->Final == d)) return;
        joined = true;  // b is now the item the link leaves
    }

    QString text = QStringLiteral("1");
    if (!InputTextDialog(QStringLiteral("分割"),
                         QStringLiteral("差し込むアイテム数を入力してください\n(１以上)"), text))
        return;
    // A count that is not a number becomes -1 and cancels the split, as does any count outside
    // 1..MaxSplitCount.
    const int32_t n = plat::strToIntDef(text, -1);
    if (n < 1 || n > MaxSplitCount) return;

    // The joining link is removed only after a valid count, so a cancelled dialog leaves it in
    // place.
    if (joined) doc.DeleteSelectedLinks();

    // Copies: the appends below move the items.
    const TChartItem from = doc.Items[b];
    const TChartItem to = doc.Items[d];
    // Speed 90 with n = 2 gives 30; the rounding sends halves to the even neighbour.
    const uint8_t dividedSpeed = static_cast<uint8_t>(plat::roundHalfEven(from.Speed / double(n + 1)));
    auto appendLink = [&doc](int32_t origin, int32_t final) {
        TChartLink& link = doc.Links[doc.AppendLinks(1)];
        link = TChartLink{};
        link.Kind = lkMain;
        link.Origin = origin;
        link.Final = final;
    };
    // Moves from p toward q by the fraction x. For example, Left 0 to 300 with n = 2 gives 100 for
    // k = 1 and 200 for k = 2.
    auto between = [](int64_t p, int64_t q, float x) {
        return p - plat::roundHalfEven64(double(p - q) * x);
    };

    int32_t prev = b;
    for (int32_t k = 1; k <= n; ++k) {
        const float x = float(k) / float(n + 1);
        const int32_t index = doc.NewItem(static_cast<int32_t>(between(from.Left, to.Left, x)),
                                          static_cast<int32_t>(between(from.Top, to.Top, x)), itPose);
        // When an item cannot be made, the insertion stops there. A joined chain is still closed
        // to d from the last item made.
        if (index < 0) break;
        TChartItem& item = doc.Items[index];
        for (int c = 0; c < ChannelCount; ++c) {
            const TChannelWord wb = from.Prm[c];
            const TChannelWord wd = to.Prm[c];
            // A word is interpolated only when both ends are in 1..0x8000; otherwise the new item
            // gets cwNone on that channel.
            const bool interpolate = wb >= 1 && wb <= 0x8000 && wd >= 1 && wd <= 0x8000;
            item.Prm[c] = interpolate ? static_cast<TChannelWord>(between(wb, wd, x) & 0xFFFF) : cwNone;
        }
        // Unjoined inserts keep speed 100. In a chain, each new item takes the divided speed
        // instead.
        item.Speed = 100;
        if (joined) {
            appendLink(prev, index);
            prev = index;
            doc.Items[index].Speed = dividedSpeed;
        }
    }
    if (joined) {
        appendLink(prev, d);
        doc.Items[d].Speed = dividedSpeed;
    }
}
