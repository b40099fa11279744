/*
 * Each TtyIo call forwards its arguments unchanged to the global system function of the same name
 * and returns its result, so this class adds no behaviour of its own and a derived class overrides
 * only the calls it wants to watch or fake.
 */
#include "serial/TtyIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace serial {

int TtyIo::open(const char* path, int flags) { return ::open(path, flags); }
int TtyIo::close(int fd) { return ::close(fd); }
int TtyIo::tcgetattr(int fd, struct termios* t) { return ::tcgetattr(fd, t); }
int TtyIo::tcsetattr(int fd, int action, const struct termios* t) { return ::tcsetattr(fd, action, t); }
int TtyIo::tcflush(int fd, int queue) { return ::tcflush(fd, queue); }
ssize_t TtyIo::read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t TtyIo::write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
int TtyIo::poll(struct pollfd* fds, nfds_t n, int timeoutMs) { return ::poll(fds, n, timeoutMs); }
int TtyIo::ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
int TtyIo::flock(int fd, int operation) { return ::flock(fd, operation); }

TtyIo& TtyIo::system()
{
    // A function-local static is built once, on first use; C++ makes that initialisation
    // thread-safe, and every caller shares the one object, which has no fields.
    static TtyIo io;
    return io;
}

}  // namespace serial
