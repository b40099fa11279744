/*
 * Builds the information box and fills its board panel. The constructor lays out a drawn banner, a
 * name and date label, a link label and a sunken panel. Each time the box becomes the active
 * window, changeEvent calls FormActivate, which reads the board's identification through the
 * ReadBoardInfo hook and turns it into text with boardInfoText. The link label works through this
 * dialog's event filter: hovering recolours it and a double click opens the project page. Connect
 * sets the hook, so a read can only reach the board after Connect has run.
 */
#include "InfoDlg.h"

#include "main/MainWindow.h"
#include "platform/Cp932.h"
#include "platform/DialogSeam.h"
#include "protocol/Cmd.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QVBoxLayout>

namespace {

// boardInfoText's layout: at most this many lines, each cut at InfoLineBytes except the last.
constexpr int InfoLines = 4;
constexpr int InfoLineBytes = 16;

// Plain text format, so bytes read from the board are never taken as rich-text markup.
QLabel* plainLabel(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Sets the text colour through the palette and turns underlining on or off, so that hovering can
// make the label look like a link and leaving can undo it.
void setLabelLook(QLabel* label, const QColor& color, bool underline)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    QFont f = label->font();
    f.setUnderline(underline);
    label->setFont(f);
}

} // namespace

TInfoDlg::TInfoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InfoDlg"));
    setWindowTitle(QStringLiteral("Information"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap::fromImage(picture()));
    // Same size as the image picture() draws, so the banner is shown unscaled.
    Image1->setFixedSize(285, 60);

    VersionLabel = plainLabel(this, QStringLiteral("Velmora Part3\n2007/05/30"), "VersionLabel");
    URL_Label = plainLabel(this, makerLine(), "URL_Label");
    URL_Label->setToolTip(projectUrl().toString());
    URL_Label->setCursor(Qt::PointingHandCursor);
    URL_Label->installEventFilter(this);
    // Gives the link label its resting look (black, not underlined) before any Enter or Leave
    // event arrives.
    URL_LabelMouseLeave();

    StaticText1 = plainLabel(this, QString(), "StaticText1");
    StaticText1->setMinimumSize(137, 57);
    StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* grid = new QGridLayout;
    grid->addWidget(plainLabel(this, QStringLiteral("ProgramName")), 0, 0, Qt::AlignTop);
    grid->addWidget(VersionLabel, 0, 1);
    grid->addWidget(URL_Label, 1, 0, 1, 2);
    grid->addWidget(plainLabel(this, QStringLiteral("FacePlate")), 2, 0, Qt::AlignTop);
    grid->addWidget(StaticText1, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1);
    layout->addLayout(grid);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QUrl TInfoDlg::projectUrl() { return QUrl(QStringLiteral("https://velmora.example.org/")); }

QString TInfoDlg::makerLine() { return QStringLiteral("Velmora Project  velmora.example.org"); }

QImage TInfoDlg::picture()
{
    // A banner: a blue gradient, a stylised servo horn and the program name.
    QImage img(285, 60, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 285, 60);
    g.setColorAt(0, QColor(0x10, 0x20, 0x60));
    g.setColorAt(1, QColor(0x30, 0x80, 0xC0));
    // The gradient covers the whole image first. An RGB32 image has no alpha channel, so no pixel
    // is left unset.
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRect(14, 18, 36, 24);
    p.setBrush(QColor(0xFF, 0xC0, 0x20));
    p.drawEllipse(QPoint(40, 30), 7, 7);
    p.drawPolygon(QPolygon({QPoint(38, 10), QPoint(42, 10), QPoint(45, 30), QPoint(35, 30)}));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(62, 0, 220, 60), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Velmora 3"));
    p.end();
    return img;
}

QString TInfoDlg::boardInfoText(const QByteArray& info)
{
    // Works on a copy and cuts it at the first NUL. For example, 64 bytes with a NUL at offset 40
    // keep 40 bytes, which come out as lines of 16, 16 and 8 when no two-byte character falls on a
    // cut. The loop then stops after three lines because rest is empty.
    QByteArray rest = info;
    const qsizetype nul = rest.indexOf('\0');
    if (nul >= 0) rest.truncate(nul);
    QStringList lines;
    for (int i = 0; i < InfoLines && !rest.isEmpty(); ++i) {
        const QByteArray line = i + 1 < InfoLines ? plat::cutCp932(rest, InfoLineBytes) : rest;
        // A lead byte alone at the start cannot be cut short: take it whole.
        const qsizetype n = line.isEmpty() ? qMin<qsizetype>(rest.size(), 2) : line.size();
        QString text = plat::fromCp932(rest.left(n));
        for (QChar& c : text)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u' ';
        lines << text;
        rest.remove(0, n);
    }
    return lines.join(u'\n');
}

void TInfoDlg::ShowBoardInfo()
{
    // An activation that comes while the exchange waits does not start a
    // second one.
    if (reading_) return;
    // The flag is set for the whole call, because the read can process events while it waits. An
    // activation that arrives during that time returns at the check above.
    reading_ = true;
    QByteArray info;
    const bool ok = ReadBoardInfo(info);
    reading_ = false;
    // A failed read clears the panel, so it never keeps text from an earlier board.
    StaticText1->setText(ok ? boardInfoText(info) : QString());
}

void TInfoDlg::FormActivate() { ShowBoardInfo(); }

void TInfoDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The base handler runs first. The board is read only when the box gains activation, not when
    // it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TInfoDlg::URL_LabelDblClick() { plat::openUrl(projectUrl()); }

void TInfoDlg::URL_LabelMouseEnter() { setLabelLook(URL_Label, QColor(0xFF, 0x00, 0xFF), true); }

void TInfoDlg::URL_LabelMouseLeave() { setLabelLook(URL_Label, QColor(0, 0, 0), false); }

bool TInfoDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == URL_Label) {
        switch (event->type()) {
        case QEvent::Enter: URL_LabelMouseEnter(); break;
        case QEvent::Leave: URL_LabelMouseLeave(); break;
        // Returning true consumes the double click, so the label never sees it. Enter and Leave
        // still pass on to the base filter.
        case QEvent::MouseButtonDblClick: URL_LabelDblClick(); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TInfoDlg::Connect(TVelmora3& main)
{
    main.Publish(&TMainForms::InfoDlg, *this);
    // Until this runs the hook is unset, and ShowBoardInfo has no reader for the board.
    ReadBoardInfo = [](QByteArray& info) { return cmd::ReadBoardInfo(info); };
}
