#include "SingleInstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

QString g_fallbackRoot;

QString systemCause(int cause) { return QString::fromLocal8Bit(std::strerror(cause)); }

QString refused(const QByteArray& dir, QString* problem, const QString& why)
{
    if (problem) *problem = QFile::decodeName(dir) + QStringLiteral(": ") + why;
    return QString();
}

// dir when it is a real folder (no link) of this user with no access for
// others; else empty, with the reason in *problem. Another user's folder,
// or one open to others, would let someone else hold the lock or the
// socket first, or put a link in their place.
QString privateDir(const QByteArray& dir, QString* problem)
{
    struct stat st{};
    if (::lstat(dir.constData(), &st) != 0) return refused(dir, problem, systemCause(errno));
    if (S_ISLNK(st.st_mode)) return refused(dir, problem, QStringLiteral("フォルダではなくリンクです"));
    if (!S_ISDIR(st.st_mode)) return refused(dir, problem, QStringLiteral("フォルダではありません"));
    if (st.st_uid != ::getuid())
        return refused(dir, problem, QStringLiteral("他のユーザー（uid %1）のフォルダです").arg(qulonglong(st.st_uid)));
    if ((st.st_mode & 0077) != 0)
        return refused(dir, problem,
                       QStringLiteral("他のユーザーも使えるフォルダです（アクセス権 %1）")
                           .arg(QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0'))));
    return QFile::decodeName(dir);
}

// The per-user fallback folder: made private if we create it, then checked
// as any other.
QString privateTmpDir(QString* problem)
{
    const QByteArray dir = QFile::encodeName(fallbackRoot()) + QByteArray("/velmora3-")
                           + QByteArray::number(qulonglong(::getuid()));
    if (::mkdir(dir.constData(), 0700) == 0) ::chmod(dir.constData(), 0700); // whatever the umask
    else if (errno != EEXIST) return refused(dir, problem, systemCause(errno));
    return privateDir(dir, problem);
}

} // namespace

QString fallbackRoot() { return g_fallbackRoot.isEmpty() ? QStringLiteral("/tmp") : g_fallbackRoot; }

void setFallbackRoot(const QString& root) { g_fallbackRoot = root; }

QString runtimeDir(QString* problem)
{
    if (problem) problem->clear();
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (xdg.isEmpty() || !QDir::isAbsolutePath(xdg)) return privateTmpDir(problem);
    QByteArray dir = QFile::encodeName(xdg);
    // Without a trailing slash, so that a link in the folder's place is seen
    // as the link and not as the folder it points to.
    while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    struct stat st{};
    // A variable that names nothing (a session gone) is as good as none.
    if (::lstat(dir.constData(), &st) != 0 && errno == ENOENT) return privateTmpDir(problem);
    return privateDir(dir, problem);
}

QString localSocketPath()
{
    const QString dir = runtimeDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/VLM3.sock");
}

SingleInstanceLock::~SingleInstanceLock() { release(); }

bool SingleInstanceLock::acquire()
{
    if (fd_ >= 0) return true;
    error_.clear();
    const QString dir = runtimeDir(&error_);
    if (dir.isEmpty()) return false;
    const QString file = dir + QStringLiteral("/VLM3");
    const QByteArray path = QFile::encodeName(file);
    // O_NOFOLLOW: a link planted in place of the lock file is not followed.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = file + QStringLiteral(": ") + systemCause(errno);
        return false;
    }
    // flock locks belong to the open file description, so a second open of
    // the same file, even in this process, does not get the lock.
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // EWOULDBLOCK: another instance holds it; anything else is no
        // sign of one.
        const int cause = errno;
        ::close(fd);
        if (cause != EWOULDBLOCK) error_ = file + QStringLiteral(": ") + systemCause(cause);
        return false;
    }
    fd_ = fd;
    return true;
}

void SingleInstanceLock::release()
{
    if (fd_ < 0) return;
    // Closing the last descriptor of the open file releases the lock. The
    // file itself stays: removing it would let a third instance lock a new
    // file while a second one still waits on the old.
    ::close(fd_);
    fd_ = -1;
}

} // namespace plat
