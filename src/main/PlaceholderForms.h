#pragma once
// Stand-ins for the slot table and the slot data dialog until their own
// classes join the program: empty windows of the right class, so the form
// order and the editor's calls are in place. To be replaced by the real
// forms; nothing else belongs in this file.

#include <QDialog>

class TTableDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTableDlg(QWidget* parent = nullptr);
};

class TDataDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDataDlg(QWidget* parent = nullptr);
    // Prepares the dialog for slot index (-1: the chart itself).
    void Setup(int index);
    int SetupIndex = -2;
};
