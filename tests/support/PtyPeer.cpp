/*
 * Wraps a pseudo-terminal pair for tests: the constructor opens the pair, makes the master side
 * non-blocking and puts the slave side in raw mode, and the program under test opens the slave by
 * its path. A test talks on the master side either directly through send, readAvailable and
 * readExactly, or through a responder thread that polls the master and an eventfd. stopResponder
 * signals that eventfd and joins the thread, and both hangUp and the destructor call it before
 * closing the master, so the thread is never left polling a closed descriptor. The free pumpUntil
 * and pumpFor serve the Qt event queue in 1 ms steps.
 */
#include "PtyPeer.h"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <unistd.h>

PtyPeer::PtyPeer()
{
    char name[256] = {};
    // openpty writes the slave's device path into name, which becomes path_.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    struct termios t {};
    ::tcgetattr(slave_, &t);
    // Raw mode turns off echo, line editing and byte translation, so frames pass byte for byte.
    cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    path_ = QString::fromLocal8Bit(name);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

PtyPeer::~PtyPeer()
{
    stopResponder();
    if (stopFd_ >= 0) ::close(stopFd_);
    closeSlave();
    hangUp();
}

struct termios PtyPeer::termios() const
{
    struct termios t {};
    ::tcgetattr(slave_, &t);
    return t;
}

void PtyPeer::send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            // On EAGAIN (pseudo-terminal buffer full) or EINTR it waits up to 100 ms for room and
            // tries again; any other error or a zero write returns with the rest unsent.
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

QByteArray PtyPeer::readAvailable()
{
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        // An empty master gives -1 with EAGAIN here, which ends the loop.
        if (n <= 0) break;
        out.append(buf, n);
    }
    return out;
}

QByteArray PtyPeer::readExactly(int n, int timeoutMs)
{
    QByteArray out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
        char buf[4096];
        // Asks only for what is still missing, so bytes after the n-th stay for a later read: with
        // n = 10 and 4 already read, at most 6 are taken.
        const ssize_t got = ::read(master_, buf, size_t(std::min<qsizetype>(sizeof buf, n - out.size())));
        if (got > 0) {
            out.append(buf, got);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, int(std::min<long long>(left.count(), 50)));
    }
    return out;
}

void PtyPeer::startResponder(Responder respond)
{
    stopResponder();
    responder_ = std::thread([this, respond = std::move(respond)] {
        QByteArray received;
        for (;;) {
            pollfd p[2] = {{master_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
            // The stop signal is checked before the data, so a stop ends the thread even while
            // bytes are pending.
            if (p[1].revents & POLLIN) return;
            if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return;
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            responderBytes_ += n;
            received.append(buf, n);
            // respond removes what it consumed from received; the rest stays, so a frame split
            // across several reads is seen whole on a later call.
            const QByteArray answer = respond(received);
            if (!answer.isEmpty()) send(answer);
        }
    });
}

void PtyPeer::stopResponder()
{
    if (!responder_.joinable()) return;
    eventfd_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
    responder_.join();
    eventfd_t value;
    // Reads the counter back to zero, so the next responder's poll does not see this stop and end
    // at once.
    n = ::read(stopFd_, &value, sizeof value);
}

void PtyPeer::hangUp()
{
    stopResponder();
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void PtyPeer::closeSlave()
{
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
}

bool pumpUntil(const std::function<bool()>& pred, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        // At the deadline pred() is asked once more, so a condition that came true during the last
        // step still counts.
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pumpFor(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
