#include "SingleInstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

QString g_fallbackRoot;

// The per-user fallback folder: made private if we create it; refused when
// it is a link, not ours, or open to others.
QString privateTmpDir()
{
    const QByteArray dir = QFile::encodeName(fallbackRoot()) + QByteArray("/velmora3-")
                           + QByteArray::number(qulonglong(::getuid()));
    if (::mkdir(dir.constData(), 0700) == 0) ::chmod(dir.constData(), 0700); // whatever the umask
    else if (errno != EEXIST) return {};
    struct stat st{};
    if (::lstat(dir.constData(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0) return {};
    return QFile::decodeName(dir);
}

} // namespace

QString fallbackRoot() { return g_fallbackRoot.isEmpty() ? QStringLiteral("/tmp") : g_fallbackRoot; }

void setFallbackRoot(const QString& root) { g_fallbackRoot = root; }

QString runtimeDir()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && QDir(xdg).exists()) return xdg;
    return privateTmpDir();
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
    const QString dir = runtimeDir();
    if (dir.isEmpty()) return false;
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/VLM3"));
    // O_NOFOLLOW: a link planted in place of the lock file is not followed.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // flock locks belong to the open file description, so a second open of
    // the same file, even in this process, does not get the lock.
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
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
