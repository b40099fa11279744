#pragma once
// The data dialog: edits a data name and a control-input word, either of the
// chart being edited (the document's DataName and DataCtrl) or of one board
// slot's header. Modal; created once at start-up and kept for the whole run.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TChartDocument;
class TTableDlg;

class TDataDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDataDlg(QWidget* parent = nullptr);

    // The table whose rows a slot edit starts from, and the chart document
    // that holds the chart's data name and control word. Either may stay
    // unset.
    void SetTable(TTableDlg* table) { table_ = table; }
    void SetDocument(TChartDocument* doc) { doc_ = doc; }

    QLabel* Label1 = nullptr;        // "データ名"
    QLabel* Label2 = nullptr;        // "コントロール入力"
    QLineEdit* MotName = nullptr;    // the data name
    QLineEdit* CntEdit = nullptr;    // the control-input word in decimal
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "Cancel"
    QPushButton* Button3 = nullptr;  // "受信"

    // Slot -1 edits the chart, 0..84 a board slot's header.
    void Setup(int Slot);
    int Slot() const { return slot_; }

    // OK: stores the name and the control word. A control text that is no
    // number 0..65535 keeps the word. A name with a character that has no
    // CP932 form is refused with a message and the dialog stays open.
    void Button1Click();
    // Cancel: switches the transmitter stream off; nothing is stored.
    void Button2Click();
    // "受信": reads the receiver's button word into CntEdit.
    void Button3Click();

private:
    TTableDlg* table_ = nullptr;
    TChartDocument* doc_ = nullptr;
    int slot_ = -1;
};
