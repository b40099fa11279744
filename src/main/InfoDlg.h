#pragma once
// The information box "Information": the program's name and date, a link to
// the project's web page and the board's identification, read afresh from
// the board each time the box is activated. Modeless; created once at
// start-up.

#include "platform/Hook.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QUrl>

class QLabel;
class TVelmora3;

class TInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TInfoDlg(QWidget* parent = nullptr);

    // The board's 64 identification bytes (cmd::ReadBoardInfo); Connect
    // fills it. Unset: no board.
    plat::Hook<bool(QByteArray& info)> ReadBoardInfo;
    // Makes this the main window's information box, reading the board.
    void Connect(TVelmora3& main);

    QLabel* Image1 = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* URL_Label = nullptr;
    QLabel* StaticText1 = nullptr;

    // The web page the link label opens, and its text.
    static QUrl projectUrl();
    static QString makerLine();

    // Every activation: ShowBoardInfo.
    void FormActivate();
    // Reads the identification and shows it as four lines of 16; empty when
    // the board does not answer.
    void ShowBoardInfo();
    void URL_LabelDblClick();
    void URL_LabelMouseEnter();
    void URL_LabelMouseLeave();

    // The identification as shown: cut at its NUL padding, four lines of at
    // most 16 bytes (a two-byte character is not split; the last line takes
    // what is left), each decoded as CP932, control characters as blanks.
    static QString boardInfoText(const QByteArray& info);
    // The picture across the top, drawn by the program.
    static QImage picture();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool reading_ = false;
};
