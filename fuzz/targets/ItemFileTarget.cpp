// The item file reader as the popup entry runs it, into a chart that holds
// two items and a link; then the items it brought are written as an item
// file and read again at their anchor, and read as they were read (links
// with an end outside the file are not written).
#include "FuzzSupport.h"

#include "chart/ItemFile.h"

namespace fuzz {

namespace {

constexpr size_t kExistingItems = 2;
constexpr size_t kExistingLinks = 1;

void addExisting(Chart& c)
{
    c.doc.NewItem(20, 20, itPose);
    c.doc.NewItem(20, 80, itPose);
    c.doc.AppendChain(0, 2, false);
    c.press = QPoint(120, 90);
}

void openItemFile(Chart& c, const QString& path)
{
    DialogAnswers answers(path);
    N25Click(c.doc);
}

} // namespace

int ItemFile(const uint8_t* data, size_t size)
{
    const QString path = writeScratchFile(QStringLiteral("input.qvd"), data, size);
    Chart read;
    addExisting(read);
    openItemFile(read, path);
    const auto itemCount = int32_t(read.doc.Items.size());
    check(read.doc.Items.size() >= kExistingItems && read.doc.Links.size() >= kExistingLinks,
          "reading appends to the chart");
    for (const TChartLink& l : read.doc.Links)
        check(l.Origin >= -1 && l.Origin < itemCount && l.Final >= -1 && l.Final < itemCount,
              "every link end names an item or none");
    if (read.doc.SelectedItemCount() == 0) return 0;

    QPoint anchor;
    read.doc.SelectionAnchor(anchor);
    const QString saved = scratchPath(QStringLiteral("saved.QVD"));
    check(SaveItemFile(read.doc, saved, 1), "the item file is written");

    Chart back;
    addExisting(back);
    back.press = anchor;
    openItemFile(back, saved);
    check(std::equal(read.doc.Items.begin() + kExistingItems, read.doc.Items.end(),
                     back.doc.Items.begin() + kExistingItems, back.doc.Items.end(), sameItem),
          "the items read back as they were read");
    std::vector<TChartLink> kept;
    for (size_t k = kExistingLinks; k < read.doc.Links.size(); ++k)
        if (read.doc.Links[k].Origin >= 0 && read.doc.Links[k].Final >= 0) kept.push_back(read.doc.Links[k]);
    check(std::equal(kept.begin(), kept.end(), back.doc.Links.begin() + kExistingLinks, back.doc.Links.end(),
                     sameLink),
          "the links between the items read back as they were read");
    return 0;
}

} // namespace fuzz
