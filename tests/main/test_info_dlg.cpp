/*
 * Tests the board information dialog. boardInfoText turns the 64-byte identification record into
 * display text, and the label shows it as plain text, or empty when the read fails. The link label
 * changes colour on hover and opens the project URL on a double-click. Against the simulated
 * board, the real read command fills the label and gives up after its retries.
 */
#include "DialogScript.h"
#include "ProtocolFixture.h"
#include "main/InfoDlg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>

TEST(InfoDlg, IdentificationText)
{
    const QByteArray sjisA("\x82\xa0", 2);  // あ
    // Lines break every 16 bytes, and the first NUL ends the text. A CR LF pair becomes two
    // spaces. A two-byte character starting at byte 15 would straddle the break, so it moves whole
    // to the next line. Empty input gives empty text.
    const struct {
        QByteArray info;
        QString text;
    } cases[] = {
        {QByteArray("0123456789ABCDEF").repeated(4), QString("0123456789ABCDEF\n").repeated(3) + "0123456789ABCDEF"},
        {QByteArray("QVD-24 rev.3") + QByteArray(52, '\0'), "QVD-24 rev.3"},
        {QByteArray("<b>x</b>\r\n") + QByteArray(54, '\0'), "<b>x</b>  "},
        {QByteArray(15, 'a') + sjisA + QByteArray(47, '\0'), QString(15, 'a') + QStringLiteral("\nあ")},
        {QByteArray(), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(TInfoDlg::boardInfoText(c.info), c.text) << c.info.toHex().constData();
}

TEST(InfoDlg, ShowsBoardInfoAsPlainTextOrEmpty)
{
    TInfoDlg dlg;
    // Plain text format keeps markup in a record, such as the img tag below, from being rendered.
    EXPECT_EQ(dlg.StaticText1->textFormat(), Qt::PlainText);
    int reads = 0;
    bool answer = true;
    // The buffer is filled even when the read returns false; the second activation shows that
    // false clears the label instead of showing that buffer.
    dlg.ReadBoardInfo = [&](QByteArray& info) {
        ++reads;
        info = QByteArray("<img src=x>").leftJustified(64, '\0');
        return answer;
    };
    // Every activation reads anew: two activations, two reads.
    dlg.FormActivate();
    EXPECT_EQ(dlg.StaticText1->text(), "<img src=x>");
    answer = false;
    dlg.FormActivate();
    EXPECT_EQ(dlg.StaticText1->text(), QString());
    EXPECT_EQ(reads, 2);
}

TEST(InfoDlg, LinkLabelColoursAndOpening)
{
    TInfoDlg dlg;
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    // Enter turns the label magenta and underlined; Leave restores black without underline.
    QCoreApplication::sendEvent(dlg.URL_Label, &enter);
    EXPECT_EQ(dlg.URL_Label->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    EXPECT_TRUE(dlg.URL_Label->font().underline());
    QCoreApplication::sendEvent(dlg.URL_Label, &leave);
    EXPECT_EQ(dlg.URL_Label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_FALSE(dlg.URL_Label->font().underline());

    DialogScript script;
    // The double-click reaches the platform dialog layer as a Url request carrying projectUrl.
    script.expect(plat::DialogKind::Url, [](const plat::DialogRequest& r) {
        EXPECT_EQ(r.url, TInfoDlg::projectUrl());
        plat::DialogAnswer a;
        a.result = 1;
        return a;
    });
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.URL_Label, &dbl);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(TInfoDlg::picture().size(), QSize(285, 60));
}

TEST(InfoDlg, BoardShowsTheBoardsIdentification)
{
    ProtocolFixture f;
    ASSERT_TRUE(f.ready()) << f.statusLines.join('\n').toStdString();
    f.sim().setRecord(boardsim::Record::BoardInfo, ProtocolFixture::toB(QByteArray("0123456789abcdef").repeated(4)));
    TInfoDlg dlg;
    dlg.ReadBoardInfo = cmd::ReadBoardInfo;
    dlg.FormActivate();
    EXPECT_EQ(dlg.StaticText1->text(), QString("0123456789abcdef\n").repeated(3) + "0123456789abcdef");

    // No board answering: empty after the exchange gives up.
    cmd::RetryCount = 2;
    f.sim().addFault(boardsim::Fault::mute(0xFF, boardsim::kForever));
    dlg.FormActivate();
    EXPECT_EQ(dlg.StaticText1->text(), QString());
    EXPECT_EQ(f.sim().requests(0xFF).size(), 3u);
}

