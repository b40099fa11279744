#pragma once
// The few system calls the serial component makes on its tty, behind one
// interface. The component uses TtyIo::system() unless it is given another
// implementation; tests derive from TtyIo to watch the modem-line ioctls or to
// report line-error counters a pseudo-terminal does not have.
//
// Every call has the meaning and the return/errno convention of the system
// call of the same name. An implementation must be callable from several
// threads at once (the user-interface thread and both worker threads).

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

namespace serial {

class TtyIo {
public:
    virtual ~TtyIo() = default;

    virtual int open(const char* path, int flags);
    virtual int close(int fd);
    virtual int tcgetattr(int fd, struct termios* t);
    virtual int tcsetattr(int fd, int action, const struct termios* t);
    virtual int tcflush(int fd, int queue);
    virtual ssize_t read(int fd, void* buf, size_t count);
    virtual ssize_t write(int fd, const void* buf, size_t count);
    virtual int poll(struct pollfd* fds, nfds_t n, int timeoutMs);
    // ioctl with a pointer argument (TIOCEXCL/TIOCNXCL take none: pass nullptr).
    virtual int ioctl(int fd, unsigned long request, void* arg);
    virtual int flock(int fd, int operation);

    // The real system calls; shared, stateless.
    static TtyIo& system();
};

}  // namespace serial
