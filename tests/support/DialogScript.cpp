/*
 * Routes every dialog request through a queue of expectations while a DialogScript lives. The
 * constructor installs handle as the dialog handler and keeps the one it replaced; the destructor
 * fails the test for each expectation still pending, then puts that handler back. The expect
 * methods append to the queue, and handle takes entries strictly in order: a wrong kind or an
 * empty queue fails and cancels, while a wrong title or text only fails and still answers.
 * installFailingDialogHandler refuses every request in the same way, with no queue.
 */
#include "DialogScript.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace {
// Builds the failure text: the kind's name, then the title in quotes and ": text" when each is
// present.
QString describe(const plat::DialogRequest& r)
{
    QString s = QString::fromLatin1(plat::dialogKindName(r.kind));
    if (!r.title.isEmpty()) s += QStringLiteral(" \"%1\"").arg(r.title);
    if (!r.text.isEmpty()) s += QStringLiteral(": %1").arg(r.text);
    return s;
}

// Gives the code under test its cancel path: a message box gets the cancel button id, every other
// kind QDialog::Rejected.
plat::DialogAnswer cancelled(const plat::DialogRequest& r)
{
    plat::DialogAnswer a;
    a.result = r.kind == plat::DialogKind::Message ? plat::mb::IdCancel : QDialog::Rejected;
    return a;
}
} // namespace

DialogScript::DialogScript()
{
    // The handler captures this, so it must not outlive the script; the destructor replaces it
    // with previous_.
    previous_ = plat::setDialogHandler([this](const plat::DialogRequest& r) { return handle(r); });
}

DialogScript::~DialogScript()
{
    for (const Expectation& e : pending_)
        ADD_FAILURE() << "expected " << plat::dialogKindName(e.kind)
                      << (e.title ? " \"" + e.title->toStdString() + "\"" : std::string())
                      << " was never shown";
    plat::setDialogHandler(std::move(previous_));
}

DialogScript& DialogScript::expectMessage(const QString& title, int button)
{
    Expectation e{plat::DialogKind::Message, std::nullopt, std::nullopt, nullptr};
    // An empty title leaves the optional unset, so any caption matches.
    if (!title.isEmpty()) e.title = title;
    e.answer = [button](const plat::DialogRequest&) {
        plat::DialogAnswer a;
        a.result = button;
        return a;
    };
    pending_.push_back(std::move(e));
    return *this;
}

DialogScript& DialogScript::expectMessage(const QString& title, const QString& text, int button)
{
    // Reuses the title-only overload, then adds the text to the expectation it just pushed at the
    // back.
    expectMessage(title, button);
    pending_.back().text = text;
    return *this;
}

DialogScript& DialogScript::expectModal(std::function<int(QDialog*)> act)
{
    return expect(plat::DialogKind::Modal, [act](const plat::DialogRequest& r) {
        plat::DialogAnswer a;
        a.result = act(qobject_cast<QDialog*>(r.widget));
        return a;
    });
}

DialogScript& DialogScript::expectOpenFile(const QString& path)
{
    return expect(plat::DialogKind::OpenFile, [path](const plat::DialogRequest&) {
        plat::DialogAnswer a;
        a.text = path;
        return a;
    });
}

DialogScript& DialogScript::expectSaveFile(const QString& path, int filterIndex)
{
    return expect(plat::DialogKind::SaveFile, [path, filterIndex](const plat::DialogRequest& r) {
        // Counts filters by their ";;" separators: "Text (*.txt);;All (*)" gives 2, so index 3
        // fails the test yet is still handed back.
        const qsizetype filters = r.filter.split(QStringLiteral(";;")).size();
        if (filterIndex < 1 || filterIndex > filters)
            ADD_FAILURE() << "filter " << filterIndex << " chosen in a save dialog of " << filters << " filters ("
                          << r.filter.toStdString() << ")";
        plat::DialogAnswer a;
        a.text = path;
        a.filterIndex = filterIndex;
        return a;
    });
}

DialogScript& DialogScript::expectColor(const QColor& color)
{
    return expect(plat::DialogKind::Color, [color](const plat::DialogRequest&) {
        plat::DialogAnswer a;
        a.color = color;
        return a;
    });
}

DialogScript& DialogScript::expectMenu(std::function<QAction*(QMenu*)> chooser)
{
    return expect(plat::DialogKind::Menu, [chooser](const plat::DialogRequest& r) {
        plat::DialogAnswer a;
        a.action = chooser(qobject_cast<QMenu*>(r.widget));
        return a;
    });
}

DialogScript& DialogScript::expect(plat::DialogKind kind, Answerer answer)
{
    pending_.push_back(Expectation{kind, std::nullopt, std::nullopt, std::move(answer)});
    return *this;
}

plat::DialogAnswer DialogScript::handle(const plat::DialogRequest& request)
{
    // Recorded before any check, so seen() also lists unexpected and mismatched requests.
    seen_.push_back(request);
    if (pending_.empty()) {
        ADD_FAILURE() << "unexpected " << describe(request).toStdString();
        return cancelled(request);
    }
    // Popped even when the kind is wrong, so one stray dialog uses up an expectation and later
    // dialogs are compared with the next one.
    Expectation e = std::move(pending_.front());
    pending_.pop_front();
    if (e.kind != request.kind) {
        ADD_FAILURE() << "expected " << plat::dialogKindName(e.kind) << ", got "
                      << describe(request).toStdString();
        return cancelled(request);
    }
    // A title or text mismatch fails the test but does not cancel: the scripted answer is still
    // returned.
    if (e.title && *e.title != request.title)
        ADD_FAILURE() << "dialog title \"" << request.title.toStdString() << "\", expected \""
                      << e.title->toStdString() << "\" (" << describe(request).toStdString() << ")";
    if (e.text && *e.text != request.text)
        ADD_FAILURE() << "dialog text \"" << request.text.toStdString() << "\", expected \""
                      << e.text->toStdString() << "\"";
    return e.answer(request);
}

void installFailingDialogHandler()
{
    plat::setDialogHandler([](const plat::DialogRequest& r) {
        ADD_FAILURE() << "unexpected " << describe(r).toStdString()
                      << " (no DialogScript in this test)";
        return cancelled(r);
    });
}
