// The item editors' context: a store reaches the item opened on only while
// the chart was neither replaced nor renumbered and the editors were not
// hidden; the main window's context follows its SYNC box and hides.
#include "MainFixture.h"

#include "ChartWindowHooks.h"
#include "chart/ChartFile.h"
#include "chart/CsvImport.h"
#include "chart/ItemFile.h"
#include "main/EditorContext.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <functional>
#include <string>
#include <vector>

namespace {

// Three pose items named A, B, C at (10, 10), (100, 10), (200, 10).
struct Chart {
    TempHome home;
    ChartWindowHooks window;
    TChartDocument doc;
    Chart()
    {
        window.attach(doc);
        for (const char* name : {"A", "B", "C"}) {
            const int i = doc.NewItem(10 + 90 * int(doc.Items.size()), 10, itPose);
            doc.Items[size_t(i)].Name = QString::fromLatin1(name);
        }
    }
};

bool storeSpeed(TEditorContext& context, uint8_t speed)
{
    return context.Store([speed](TChartItem& item) { item.Speed = speed; });
}

TEST(EditorContext, StoresIntoTheItemOpenedOn)
{
    Chart c;
    TEditorContext context(c.doc);
    EXPECT_EQ(context.Chart(), &c.doc);
    EXPECT_EQ(context.Index(), -1);
    EXPECT_FALSE(storeSpeed(context, 9)) << "nothing open yet";
    ASSERT_TRUE(context.Open(1));
    EXPECT_EQ(context.Index(), 1);
    ASSERT_NE(context.Item(), nullptr);
    EXPECT_EQ(context.Item()->Name, "B");
    EXPECT_TRUE(storeSpeed(context, 9));
    EXPECT_EQ(c.doc.Items[1].Speed, 9);
    // Moving, selecting and renaming items renumbers nothing.
    c.doc.Items[0].Left += 5;
    c.doc.DeselectAll();
    c.doc.DeleteSelectedItems();
    EXPECT_TRUE(storeSpeed(context, 10));
    EXPECT_EQ(c.doc.Items[1].Speed, 10);
}

TEST(EditorContext, OpenOutsideTheChartOpensNothing)
{
    Chart c;
    TEditorContext context(c.doc);
    for (int32_t index : {-1, 3, 1000}) {
        EXPECT_FALSE(context.Open(index)) << index;
        EXPECT_EQ(context.Index(), -1);
        EXPECT_FALSE(storeSpeed(context, 9));
    }
    TEditorContext unbound;
    EXPECT_FALSE(unbound.Open(0));
    EXPECT_FALSE(unbound.Sync());
    unbound.HideAll();
}

TEST(EditorContext, IndexThatLeftTheChartIsNotWritten)
{
    // Even a change that bypasses the document's operations cannot make a
    // store write outside the items.
    Chart c;
    TEditorContext context(c.doc);
    ASSERT_TRUE(context.Open(2));
    c.doc.Items.resize(2);
    EXPECT_FALSE(context.IsCurrent());
    EXPECT_EQ(context.Item(), nullptr);
    EXPECT_FALSE(storeSpeed(context, 9));
}

struct Change {
    const char* name;
    std::function<void(Chart&)> apply;
};

class ChartChange : public ::testing::TestWithParam<Change> {};

TEST_P(ChartChange, EndsTheStoresOfAnOpenEditor)
{
    Chart c;
    TEditorContext context(c.doc);
    ASSERT_TRUE(context.Open(1));
    ASSERT_TRUE(storeSpeed(context, 9));
    GetParam().apply(c);
    EXPECT_FALSE(context.IsCurrent());
    EXPECT_FALSE(storeSpeed(context, 77));
    for (const TChartItem& item : c.doc.Items) EXPECT_NE(item.Speed, 77) << item.Name.toStdString();
    // Opening again works on the chart as it is now.
    if (!c.doc.Items.empty()) {
        ASSERT_TRUE(context.Open(0));
        EXPECT_TRUE(storeSpeed(context, 77));
        EXPECT_EQ(c.doc.Items[0].Speed, 77);
    }
}

void writeChartFile(const QString& path)
{
    TChartDocument other;
    other.NewItem(0, 0, itPose);
    other.NewItem(60, 0, itPose);
    ASSERT_TRUE(SaveChartFile(other, path));
}

INSTANTIATE_TEST_SUITE_P(
    Document, ChartChange,
    ::testing::Values(
        Change{"Clear", [](Chart& c) { c.doc.ClearChart(); }},
        Change{"ClearAndRebuild",
               [](Chart& c) {
                   // As the board read does: cleared, then as many items again.
                   c.doc.ClearChart();
                   for (int i = 0; i < 3; ++i) c.doc.NewItem(10, 10 + 40 * i, itPose);
               }},
        Change{"DeleteBefore",
               [](Chart& c) {
                   c.doc.Items[0].Selected = true;
                   c.doc.DeleteSelectedItems();
               }},
        Change{"Paste",
               [](Chart& c) {
                   c.doc.Items[2].Selected = true;
                   c.doc.CopyItems();
                   c.doc.PasteItems();
               }},
        Change{"NewItem", [](Chart& c) { c.doc.NewItem(300, 300, itPose); }},
        Change{"CsvImport", [](Chart& c) { ImportCsvTable(c.doc, QStringList{"x,WALK", "1,P1,0"}); }},
        Change{"ItemFileMerge",
               [](Chart& c) {
                   c.doc.Items[0].Selected = true;
                   const QString path = c.home.file("items.QVD");
                   ASSERT_TRUE(SaveItemFile(c.doc, path));
                   plat::IniFile ini(path);
                   ASSERT_TRUE(ini.load());
                   LoadItemFile(c.doc, ini, QPoint(300, 300));
               }},
        Change{"OpenChartFile",
               [](Chart& c) {
                   const QString path = c.home.file("walk.QVD");
                   writeChartFile(path);
                   OpenFile(c.doc, path);
               }},
        Change{"EditorsHidden", [](Chart& c) { c.doc.BumpGeneration(); }}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST(EditorContext, CloseEndsTheStores)
{
    Chart c;
    TEditorContext context(c.doc);
    ASSERT_TRUE(context.Open(0));
    context.Close();
    EXPECT_EQ(context.Index(), -1);
    EXPECT_FALSE(storeSpeed(context, 9));
}

// The main window's context.
using WindowContext = MainFixture;

TEST_F(WindowContext, FollowsSyncAndHidesTheEditors)
{
    addItem(10, 10);
    TEditorContext context = w->NewEditorContext();
    EXPECT_EQ(context.Chart(), &w->Chart);
    w->Sync->setChecked(false);
    EXPECT_FALSE(context.Sync());
    w->Sync->setChecked(true);
    EXPECT_TRUE(context.Sync());

    int hides = 0;
    w->FormHooks.PoseEditor.Hide = [&] { ++hides; };
    ASSERT_TRUE(context.Open(0));
    context.HideAll();
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(storeSpeed(context, 9));

    // Every activation of the window hides them too.
    ASSERT_TRUE(context.Open(0));
    w->FormActivate();
    EXPECT_EQ(hides, 2);
    EXPECT_FALSE(storeSpeed(context, 9));
}

TEST_F(WindowContext, ChartCommandsOfTheWindowEndTheStores)
{
    // The board read, the drop and the open command all clear or append;
    // here the chart commands of the popup and the keys.
    addItem(10, 10);
    addItem(100, 10);
    TEditorContext context = w->NewEditorContext();
    ASSERT_TRUE(context.Open(1));
    w->Chart.Items[0].Selected = true;
    w->PopupEntryChosen(w->ItemDel);
    EXPECT_FALSE(storeSpeed(context, 9));
    ASSERT_EQ(w->Chart.Items.size(), 1u);
    EXPECT_NE(w->Chart.Items[0].Speed, 9);
}

} // namespace
