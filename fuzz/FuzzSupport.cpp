/*
 * Support code shared by the fuzz targets. check() hands a failed property to the handler in one
 * process-wide slot, or prints it and aborts when the slot is empty. Inputs are written into one
 * scratch folder made on first use, in /dev/shm when that is a writable folder. DialogAnswers
 * swaps in a dialog handler for its lifetime, and Chart binds its document's size and press-point
 * hooks to its own fields.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

namespace {

FailureHandler& handlerSlot()
{
    // Starts empty, so until setFailureHandler installs one, a failed check prints and aborts.
    static FailureHandler handler;
    return handler;
}

const QTemporaryDir& scratchDir()
{
    // Thousands of files are written per second while fuzzing: keep them in
    // memory where the system offers a folder for that.
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        // The folder is made once per process and every later call reuses it.
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        if (shm.isDir() && shm.isWritable())
            return std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/velmora3-fuzz-XXXXXX"));
        return std::make_unique<QTemporaryDir>();
    }();
    return *dir;
}

int firstButton(unsigned flags)
{
    namespace mb = plat::mb;
    // Only the button-set bits choose the answer, e.g. YesNoCancel answers IdYes; any set not
    // listed answers IdOk.
    switch (flags & mb::ButtonMask) {
    case mb::AbortRetryIgnore: return mb::IdAbort;
    case mb::YesNoCancel:
    case mb::YesNo: return mb::IdYes;
    case mb::RetryCancel: return mb::IdRetry;
    default: return mb::IdOk;
    }
}

} // namespace

FailureHandler setFailureHandler(FailureHandler handler)
{
    // The old handler is moved out before the new one goes in, so the caller gets it back and can
    // reinstate it.
    FailureHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

void check(bool ok, const char* what)
{
    if (ok) return;
    // When an installed handler returns, check returns too and the caller goes on past the failed
    // property.
    if (handlerSlot()) {
        handlerSlot()(what);
        return;
    }
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

QString scratchPath(const QString& name)
{
    check(scratchDir().isValid(), "a scratch folder can be made");
    return scratchDir().filePath(name);
}

QString writeScratchFile(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = scratchPath(name);
    QFile file(path);
    // A short write counts as a failure, not only a failed open; Truncate drops what an earlier
    // write of the same name left.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
    check(written, "the input is written to a scratch file");
    return path;
}

DialogAnswers::DialogAnswers(QString openPath)
{
    // openPath is captured by value, since the lambda runs after the constructor has returned.
    previous_ = plat::setDialogHandler([openPath](const plat::DialogRequest& r) {
        plat::DialogAnswer a;
        switch (r.kind) {
        case plat::DialogKind::Message: a.result = firstButton(r.flags); break;
        case plat::DialogKind::OpenFile: a.text = openPath; break;
        // If the installed failure handler returns, this dialog gets a default-constructed answer.
        default: check(false, "no dialog but message boxes and the open dialog comes"); break;
        }
        return a;
    });
}

// Reinstates the handler saved at construction, so nested DialogAnswers must end in the reverse
// order of their creation.
DialogAnswers::~DialogAnswers() { plat::setDialogHandler(std::move(previous_)); }

Chart::Chart()
{
    // The hooks capture this, which is why Chart cannot be copied: a copy would still read and
    // write the original's fields.
    doc.Hooks.canvasSize = [this] { return canvas; };
    doc.Hooks.setCanvasSize = [this](QSize s) { canvas = s; };
    doc.Hooks.clientSize = [this] { return client; };
    doc.Hooks.setClientSize = [this](QSize s) { client = s; };
    doc.Hooks.pressPoint = [this] { return press; };
}

bool sameItem(const TChartItem& a, const TChartItem& b)
{
    return a.Selected == b.Selected && a.Width == b.Width && a.Height == b.Height && a.Left == b.Left
        && a.Top == b.Top && a.Color == b.Color && a.Name == b.Name && a.Type == b.Type && a.Prm == b.Prm
        && a.Speed == b.Speed;
}

bool sameLink(const TChartLink& a, const TChartLink& b)
{
    return a.Selected == b.Selected && a.Kind == b.Kind && a.Origin == b.Origin && a.Final == b.Final
        && a.Points == b.Points;
}

bool sameChart(const Chart& a, const Chart& b)
{
    const TChartDocument &x = a.doc, &y = b.doc;
    // The four-iterator std::equal also fails when the counts differ; the client size and press
    // point are not compared.
    return std::equal(x.Items.begin(), x.Items.end(), y.Items.begin(), y.Items.end(), sameItem)
        && std::equal(x.Links.begin(), x.Links.end(), y.Links.begin(), y.Links.end(), sameLink)
        && x.Start == y.Start && x.Kind == y.Kind && x.DataName == y.DataName && x.DataCtrl == y.DataCtrl
        && a.canvas == b.canvas;
}

} // namespace fuzz
