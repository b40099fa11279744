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
// write fail (EFBIG) like a full disk; it never ends the program. A path
// that a KeptFile keeps is not written (false, *error keptFileError of its
// reason).
bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);
// Whether writeFileAtomic would get as far as writing path, without writing
// into it: the same refusals (a kept file, a folder in its place, a folder
// that takes no new file, an existing file that may not be written), with
// the same *error. Nothing is left behind, and a file at path keeps every
// byte, so that a check before a save cannot cost the old file when the
// save itself then fails.
bool canWriteFileAtomic(const QString& path, QString* error = nullptr);

// Leaves a file as it is for as long as the object lives: writeFileAtomic
// refuses to write its path, by whatever name the same place is given
// (a relative name, "." and "..", a link to its folder or to the file, a
// linked folder followed by ".." as the kernel resolves it), also when the
// file has become readable or has gone meanwhile, and under any other name
// of the same file (a hard link: same device and inode). The settings files that could
// not be read when the program started are kept so until it ends, so that
// no save replaces what the program never saw.
class KeptFile {
public:
    // Keeps nothing.
    KeptFile() = default;
    // Keeps path; reason says why ("path: cause"), as the refusals give it.
    KeptFile(const QString& path, const QString& reason);
    ~KeptFile();
    KeptFile(KeptFile&& other) noexcept;
    KeptFile& operator=(KeptFile&& other) noexcept;
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    bool keeps() const { return id_ != 0; }

private:
    void release();
    quint64 id_ = 0;
};

// The reason a KeptFile gave for path; empty when nothing keeps it.
QString keptReason(const QString& path);
// The refusal to write a file kept as it is: reason, and that the file was
// left unwritten because it could not be read.
QString keptFileError(const QString& reason);

// $XDG_CONFIG_HOME/velmora3 (default ~/.config/velmora3), created when
// missing. Holds VLM3.ini and PATTERN.ini.
QString configDir();
// configDir() + "/" + fileName.
QString configFilePath(const QString& fileName);

} // namespace plat
