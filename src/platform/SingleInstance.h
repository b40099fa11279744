#pragma once
// The single-instance rule: an exclusive lock on the file "VLM3" in the
// user's runtime folder marks the running program. The local socket
// through which other programs send the main window their messages lives
// beside it.

#include <QString>

namespace plat {

// $XDG_RUNTIME_DIR when it is set, absolute and names something; else the
// per-user folder <fallback root>/velmora3-<uid>, created with mode 0700.
// Either folder must be a real folder (no link) owned by this user with no
// access for others, so that another user cannot hold or redirect the lock
// or the socket; one that is not is refused (empty result), and *problem
// (when given) then says which folder and why ("folder: cause"). *problem
// is emptied otherwise.
QString runtimeDir(QString* problem = nullptr);

// The folder the per-user fallback is made in: "/tmp" unless another was
// set (tests point it into a temporary folder; an empty root puts "/tmp"
// back).
QString fallbackRoot();
void setFallbackRoot(const QString& root);

// runtimeDir() + "/VLM3.sock"; empty when runtimeDir() is.
QString localSocketPath();

class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock without waiting. False when another instance holds it,
    // or when there is no folder for it or the lock file cannot be opened
    // (then error() says why). Calling it again while held returns true.
    bool acquire();
    bool held() const { return fd_ >= 0; }
    // After an acquire() that failed without another instance holding the
    // lock: "path: cause" of the folder or lock file that could not be
    // used; empty otherwise.
    const QString& error() const { return error_; }
    // Gives the lock up (also done by the destructor).
    void release();

private:
    int fd_ = -1;
    QString error_;
};

} // namespace plat
