#include "GermanLocale.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <clocale>

GermanLocale::GermanLocale()
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    saved_ = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) generate();
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
    active_ = true;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

GermanLocale::~GermanLocale()
{
    std::setlocale(LC_ALL, saved_.c_str());
    QLocale::setDefault(oldQt_);
    if (setLocPath_) qunsetenv("LOCPATH");
}

// Builds the locale into a temporary folder and points the C library at it,
// when the machine has localedef and the locale's sources.
void GermanLocale::generate()
{
    const QString localedef = QStandardPaths::findExecutable("localedef");
    if (localedef.isEmpty() || !dir_.isValid() || qEnvironmentVariableIsSet("LOCPATH")) return;
    QProcess p;
    p.start(localedef, {"-i", "de_DE", "-f", "UTF-8", dir_.filePath("de_DE.UTF-8")});
    // A warning gives exit code 1 with a usable locale: setlocale decides.
    if (!p.waitForFinished(120000)) return;
    qputenv("LOCPATH", QFile::encodeName(dir_.path()));
    setLocPath_ = true;
}
