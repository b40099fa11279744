#pragma once
// Whole-file reading and atomic writing, and the program's configuration
// folder.

#include <QByteArray>
#include <QString>
#include <optional>

namespace plat {

// Reads a whole regular file; nullopt when it cannot be read, with *error
// "path: cause". Anything else in its place (a folder, a FIFO, a device) is
// refused without waiting on it. With maxBytes 0 or more, a file larger
// than that is refused before anything is read (nor is more than maxBytes
// ever held, should the file grow meanwhile).
std::optional<QByteArray> readWholeFile(const QString& path, QString* error = nullptr, qint64 maxBytes = -1);

// Nothing is at path: no file of any kind (a link counts as what it leads
// to, so a link to nothing is nothing: a write creates its target). Where
// that is not known (a folder on the way that may not be entered, a loop of
// links) something may be there: false.
bool nothingAt(const QString& path);

// Writes data to path through a temporary file and a rename, so a failed or
// interrupted write leaves the old file whole. A file-size limit makes the
// write fail (EFBIG) like a full disk; it never ends the program.
bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);

// $XDG_CONFIG_HOME/velmora3 (default ~/.config/velmora3), created when
// missing. Holds VLM3.ini and PATTERN.ini.
QString configDir();
// configDir() + "/" + fileName.
QString configFilePath(const QString& fileName);

} // namespace plat
