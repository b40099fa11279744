/*
 * Tests the item property dialog on a two-item chart whose second item SetUp names and sizes.
 * ShowItem fills the edits and rejects indexes outside the items. Button2 sizes the item to the
 * name's text. ApplyItem writes name, width and height, and EditItem runs modally and applies only
 * on acceptance.
 */
#include "DialogScript.h"
#include "chart/ChartDocument.h"
#include "main/ItemProperty.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
struct ItemPropertyTest : ::testing::Test {
    TChartDocument chart;
    TItemProperty dlg;
    void SetUp() override
    {
        // Only item 1 gets values; item 0 keeps its defaults, and index 2 lies past the end.
        chart.Items.resize(2);
        chart.Items[1].Name = QStringLiteral("歩く");
        chart.Items[1].Width = 40;
        chart.Items[1].Height = 20;
    }
};
} // namespace

TEST_F(ItemPropertyTest, ShowItemFillsTheEdits)
{
    ASSERT_TRUE(dlg.ShowItem(chart, 1));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("歩く"));
    EXPECT_EQ(dlg.NameEdit->text(), QStringLiteral("歩く"));
    EXPECT_EQ(dlg.WidthEdit->text(), "40");
    EXPECT_EQ(dlg.HeightEdit->text(), "20");
    EXPECT_FALSE(dlg.ShowItem(chart, 2));
    EXPECT_FALSE(dlg.ShowItem(chart, -1));
}

TEST_F(ItemPropertyTest, AutoSizeIsTextSizePlusTwo)
{
    dlg.NameEdit->setText(QStringLiteral("ABCDEF"));
    dlg.Button2->click();
    const QFontMetrics fm(dlg.font());
    // Auto size uses the dialog font: the name's horizontal advance plus 2 by the line height plus
    // 2.
    EXPECT_EQ(dlg.WidthEdit->text().toInt(), fm.horizontalAdvance("ABCDEF") + 2);
    EXPECT_EQ(dlg.HeightEdit->text().toInt(), fm.height() + 2);
}

TEST_F(ItemPropertyTest, ApplyRules)
{
    // Any integer is accepted, including 0 and negatives. A non-integer shows a message quoting
    // the text and returns false. Width is parsed first: "abc" leaves 40x20, while a valid 12 with
    // height "x" still writes width 12. The name is written in every case.
    const struct {
        const char *width, *height;
        bool ok;
        int32_t w, h;
    } cases[] = {
        {"0", "-5", true, 0, -5},
        {"abc", "7", false, 40, 20},
        {"12", "x", false, 12, 20},
    };
    for (const auto& c : cases) {
        chart.Items[1].Width = 40;
        chart.Items[1].Height = 20;
        ASSERT_TRUE(dlg.ShowItem(chart, 1));
        dlg.NameEdit->setText("new");
        dlg.WidthEdit->setText(c.width);
        dlg.HeightEdit->setText(c.height);
        DialogScript script;
        // The message must quote the width text for the "abc" case and the height text otherwise.
        const QString bad = QString::fromLatin1(c.ok ? "" : (QByteArray(c.width) == "abc" ? c.width : c.height));
        if (!c.ok) script.expect(plat::DialogKind::Message, [&](const plat::DialogRequest& r) {
            EXPECT_EQ(r.text, QStringLiteral("'%1' は整数ではありません").arg(bad));
            plat::DialogAnswer a;
            a.result = plat::mb::IdOk;
            return a;
        });
        EXPECT_EQ(dlg.ApplyItem(chart, 1), c.ok) << c.width;
        // done confirms the scripted message was consumed exactly when one was expected.
        EXPECT_TRUE(script.done());
        EXPECT_EQ(chart.Items[1].Name, "new");
        EXPECT_EQ(chart.Items[1].Width, c.w);
        EXPECT_EQ(chart.Items[1].Height, c.h);
    }
}

TEST_F(ItemPropertyTest, CancelChangesNothingAndOkApplies)
{
    DialogScript script;
    // A rejected run discards the edited name; the accepted run below applies the new width.
    script.expectModal([](QDialog* d) {
        d->findChild<QLineEdit*>("NameEdit")->setText("gone");
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(dlg.EditItem(chart, 1));
    EXPECT_EQ(chart.Items[1].Name, QStringLiteral("歩く"));
    script.expectModal([](QDialog* d) {
        d->findChild<QLineEdit*>("WidthEdit")->setText("99");
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(dlg.EditItem(chart, 1));
    EXPECT_EQ(chart.Items[1].Width, 99);
    EXPECT_TRUE(script.done());
}
