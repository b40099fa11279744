#pragma once
// A full disk for the length of a scope: the process may not make any file
// longer than a few bytes (RLIMIT_FSIZE). Unlike permission bits this stops
// root as well. Files that are already longer stay as they are and can be
// read.
//
// SIGXFSZ has its default disposition meanwhile, as under a user's
// `ulimit -f`: a write past the limit ends the process unless the program's
// writer ignores the signal itself and so fails with EFBIG. A test whose
// process that may end runs the limited part in a child (ChildProcess.h).

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ok_ = getrlimit(RLIMIT_FSIZE, &old_) == 0;
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ok_ = ok_ && sigaction(SIGXFSZ, &byDefault, &oldAction_) == 0;
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // The limit is in force.
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    struct sigaction oldAction_ {};
    bool ok_ = false;
};
