#pragma once
// The item property dialog: Name, Width and Height of one chart item.
// Modal; created once at start-up. The canvas popup's property command runs
// it: ShowItem, the dialog, and ApplyItem for any result but Cancel.

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class TChartDocument;
class TVelmora3;

class TItemProperty : public QDialog {
    Q_OBJECT
public:
    explicit TItemProperty(QWidget* parent = nullptr);

    QLineEdit *NameEdit = nullptr, *WidthEdit = nullptr, *HeightEdit = nullptr;
    QPushButton* Button1 = nullptr;  // "更新": closes with OK
    QPushButton* Button2 = nullptr;  // "自動": size from the name's text

    // Places the dialog 20 pixels left of and above the mouse cursor and
    // fills it from item index of chart. False (and nothing done) when the
    // chart has no such item.
    bool ShowItem(const TChartDocument& chart, int32_t index);
    // Width and height of NameEdit's text in the dialog's font, plus 2.
    void Button2Click();
    // Stores the edits into item index: Name first, then Width, then Height.
    // A width or height that is not a decimal integer stops there with the
    // error box "'%s' は整数ではありません" and gives false; so does a name
    // with a character that a chart file cannot hold (nothing stored then).
    bool ApplyItem(TChartDocument& chart, int32_t index);
    // The whole command: ShowItem, the dialog modally, ApplyItem unless it
    // was cancelled. True when the item was changed in full; the caller then
    // deselects all and redraws.
    bool EditItem(TChartDocument& chart, int32_t index);

    // Makes this the main window's item property dialog (the popup's
    // property command).
    void Connect(TVelmora3& main);

private:
    int32_t ItemNo = -1;
};
