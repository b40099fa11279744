#pragma once
// Scripted answers for the dialog seam. A test lists the dialogs it expects,
// in order, with the answer to each; any other dialog fails the test, and so
// does an expected dialog that never came.
//
//   DialogScript script;
//   script.expectMessage("確認", mb::IdYes);                // caption, answer
//   script.expectModal([](QDialog* d) { ...; return QDialog::Accepted; });
//   ... run the code ...
//   EXPECT_TRUE(script.done());

#include "platform/DialogSeam.h"

#include <QDialog>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class DialogScript {
public:
    using Answerer = std::function<plat::DialogAnswer(const plat::DialogRequest&)>;

    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // A message box; title empty = any caption. The answer is a button id.
    DialogScript& expectMessage(const QString& title, int button);
    DialogScript& expectMessage(const QString& title, const QString& text, int button);
    // A modal dialog; act works its controls and returns the dialog code.
    DialogScript& expectModal(std::function<int(QDialog*)> act);
    // File dialogs: the path chosen ("" = cancelled); a save dialog also
    // with the filter chosen (1 = the first, as the dialog opens; a number
    // that names none of the request's filters fails the test).
    DialogScript& expectOpenFile(const QString& path);
    DialogScript& expectSaveFile(const QString& path, int filterIndex = 1);
    // Colour dialog: the colour chosen (invalid = cancelled).
    DialogScript& expectColor(const QColor& color);
    // Popup menu: chooser picks one of the menu's actions (null = none).
    DialogScript& expectMenu(std::function<QAction*(QMenu*)> chooser);
    // Any dialog of the kind, answered by a function of the request.
    DialogScript& expect(plat::DialogKind kind, Answerer answer);

    // Every expected dialog came.
    bool done() const { return pending_.empty(); }
    // Every request seen so far, expected or not.
    const std::vector<plat::DialogRequest>& seen() const { return seen_; }

private:
    struct Expectation {
        plat::DialogKind kind;
        std::optional<QString> title;
        std::optional<QString> text;
        Answerer answer;
    };
    plat::DialogAnswer handle(const plat::DialogRequest& request);

    std::deque<Expectation> pending_;
    std::vector<plat::DialogRequest> seen_;
    plat::DialogHandler previous_;
};

// The handler in force outside any DialogScript: every dialog fails the test.
void installFailingDialogHandler();
