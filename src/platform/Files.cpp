#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }

private:
    int fd_;
};

// Under a file-size limit (ulimit -f) a write past it raises SIGXFSZ, which
// ends the process by default: the program would be gone before it could
// say what was not saved. Ignored, the write fails with EFBIG instead, as on
// a full disk. The signal is ignored while a file is written and its
// disposition put back afterwards; writes on several threads share one
// change.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored()
    {
        const std::lock_guard lock(mutex_);
        if (depth_++ > 0) return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &saved_);
    }
    ~FileSizeSignalIgnored()
    {
        const std::lock_guard lock(mutex_);
        if (--depth_ == 0) ::sigaction(SIGXFSZ, &saved_, nullptr);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    static inline std::mutex mutex_;
    static inline int depth_ = 0;
    static inline struct sigaction saved_ {};
};

// The files kept as they are, each under the name of its place: its folder
// resolved as the kernel resolves it (links first, then "." and "..", so
// that "l/.." is the folder above where the link l leads) and its own name.
// A folder that is gone meanwhile is named by its absolute path.
QString placeOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    QString resolved;
    if (char* real = ::realpath(QFile::encodeName(folder).constData(), nullptr)) {
        resolved = QFile::decodeName(real);
        std::free(real);
    } else {
        resolved = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    }
    if (!resolved.endsWith(QLatin1Char('/'))) resolved += QLatin1Char('/');
    return resolved + path.mid(slash + 1);
}

// The file a path leads to (links followed), by device and inode.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileIdOf(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

struct Kept {
    QString place;
    QString reason;
    // The file that was there when it was kept, held open (O_PATH, which
    // needs no read permission) so that its inode is not given to another
    // file should it be removed: a hard link to it is the same file.
    int fd = -1;
    std::optional<FileId> id;
};

std::mutex keptMutex;
std::map<quint64, Kept> keptFiles;
quint64 lastKeptId = 0;

} // namespace

KeptFile::KeptFile(const QString& path, const QString& reason)
{
    Kept kept;
    kept.place = placeOf(path);
    kept.reason = reason;
    if (!path.isEmpty()) kept.fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    struct stat info {};
    if (kept.fd >= 0 && ::fstat(kept.fd, &info) == 0) kept.id = FileId{info.st_dev, info.st_ino};
    const std::lock_guard lock(keptMutex);
    id_ = ++lastKeptId;
    keptFiles.emplace(id_, std::move(kept));
}

KeptFile::~KeptFile() { release(); }

KeptFile::KeptFile(KeptFile&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

KeptFile& KeptFile::operator=(KeptFile&& other) noexcept
{
    if (this != &other) {
        release();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void KeptFile::release()
{
    if (!id_) return;
    const std::lock_guard lock(keptMutex);
    if (const auto it = keptFiles.find(id_); it != keptFiles.end()) {
        if (it->second.fd >= 0) ::close(it->second.fd);
        keptFiles.erase(it);
    }
    id_ = 0;
}

QString keptReason(const QString& path)
{
    if (path.isEmpty()) return QString();
    // A link elsewhere that leads to a kept file names it too, also when
    // the file is gone meanwhile (a write would make it again).
    QStringList places{placeOf(path)};
    QFileInfo link(path);
    for (int depth = 0; depth < 8 && link.isSymLink(); ++depth) {
        link.setFile(link.symLinkTarget());
        places << placeOf(link.filePath());
    }
    // Any other name of the file (a hard link) is found by the file itself:
    // the one kept, or what is at the kept place now.
    const std::optional<FileId> file = fileIdOf(path);
    const std::lock_guard lock(keptMutex);
    for (const auto& [id, kept] : keptFiles) {
        if (places.contains(kept.place)) return kept.reason;
        if (file && (kept.id == file || fileIdOf(kept.place) == file)) return kept.reason;
    }
    return QString();
}

QString keptFileError(const QString& reason)
{
    return reason + QStringLiteral("（読み込めなかったファイルなので、書き換えずにそのまま残しました）");
}

std::optional<QByteArray> readWholeFile(const QString& path, QString* error, qint64 maxBytes)
{
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return std::nullopt;
    };
    const auto failErrno = [&](int cause) { return fail(QString::fromLocal8Bit(std::strerror(cause))); };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) return fail(QStringLiteral("no file name"));
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT ? fail(QStringLiteral("no such file")) : failErrno(errno);
    if (!S_ISREG(info.st_mode)) return fail(QStringLiteral("not a regular file"));
    // Without waiting, should a FIFO have taken the file's place since; the
    // file opened is checked again.
    const FileDescriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) return failErrno(errno);
    if (::fstat(fd.get(), &info) != 0) return failErrno(errno);
    if (!S_ISREG(info.st_mode)) return fail(QStringLiteral("not a regular file"));
    const auto tooLarge = [&] { return fail(QStringLiteral("larger than %1 bytes").arg(maxBytes)); };
    if (maxBytes >= 0 && info.st_size > maxBytes) return tooLarge();

    // A file that grows after its size was seen is still cut at one byte
    // past the limit.
    const qint64 cap = maxBytes < 0 ? std::numeric_limits<qsizetype>::max() : maxBytes + 1;
    QByteArray data;
    data.reserve(qsizetype(std::min<qint64>(info.st_size, cap)));
    std::array<char, 64 * 1024> piece;
    while (data.size() < cap) {
        const qint64 want = std::min<qint64>(qint64(piece.size()), cap - data.size());
        const ssize_t n = ::read(fd.get(), piece.data(), size_t(want));
        if (n < 0) {
            if (errno == EINTR) continue;
            return failErrno(errno);
        }
        if (n == 0) break;
        data.append(piece.data(), qsizetype(n));
    }
    if (maxBytes >= 0 && data.size() > maxBytes) return tooLarge();
    return data;
}

bool nothingAt(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (name.isEmpty()) return true;
    if (::stat(name.constData(), &info) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

namespace {

// The refusals of an atomic write of path before anything is written: a kept
// file, no name, a folder in the file's place, and whatever stops file from
// opening (a folder that is missing or takes no new file, an existing file
// that may not be written). Empty when file is open for the write.
QString openForAtomicWrite(QSaveFile& file, const QString& path)
{
    const auto cause = [&](const QString& why) { return QStringLiteral("%1: %2").arg(path, why); };
    if (path.isEmpty()) return cause(QStringLiteral("no file name"));
    if (const QString reason = keptReason(path); !reason.isEmpty()) return keptFileError(reason);
    if (QFileInfo(path).isDir()) return cause(QStringLiteral("is a folder"));
    file.setFileName(path);
    // Never fall back to writing in place: that could leave half a file.
    file.setDirectWriteFallback(false);
    // Unbuffered: a buffered write that fails only when the buffer is
    // flushed at the commit (a full disk, a small file) is not noticed by
    // the commit, which would then put a cut file in the old one's place.
    // Written straight away, a short write shows in the count.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return cause(file.errorString());
    return QString();
}

} // namespace

bool canWriteFileAtomic(const QString& path, QString* error)
{
    QSaveFile file;
    const QString refusal = openForAtomicWrite(file, path);
    if (!refusal.isEmpty()) {
        if (error) *error = refusal;
        return false;
    }
    // The temporary file goes again; the file at path was never opened.
    file.cancelWriting();
    return true;
}

bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    const FileSizeSignalIgnored noSignal;
    QSaveFile file;
    if (const QString refusal = openForAtomicWrite(file, path); !refusal.isEmpty()) {
        if (error) *error = refusal;
        return false;
    }
    errno = 0;
    const qint64 written = file.write(data);
    if (written != data.size()) {
        const int cause = errno;
        QString why = file.error() != QFileDevice::NoError ? file.errorString() : QString();
        if (why.isEmpty() && cause) why = QString::fromLocal8Bit(std::strerror(cause));
        if (why.isEmpty()) why = QStringLiteral("%1 of %2 bytes written").arg(std::max<qint64>(written, 0)).arg(data.size());
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

QString configDir()
{
    // XDG: a relative XDG_CONFIG_HOME is to be ignored.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    const QString dir = base + QStringLiteral("/velmora3");
    QDir().mkpath(dir);
    return dir;
}

QString configFilePath(const QString& fileName) { return configDir() + QLatin1Char('/') + fileName; }

} // namespace plat
