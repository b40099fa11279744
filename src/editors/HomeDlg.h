#pragma once
// The trim dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QByteArray>
#include <QDialog>

class TVelmora3;

class THomeDlg : public QDialog {
    Q_OBJECT
public:
    explicit THomeDlg(QWidget* parent = nullptr);
    // Fills the board flows' trim hooks: the trims it is given go back to
    // the board unchanged until the dialog edits them.
    void Connect(TVelmora3& main);

private:
    QByteArray trims_;
};

// The program's one trim dialog, set by the program while it exists.
inline THomeDlg* HomeDlg = nullptr;
