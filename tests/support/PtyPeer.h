#pragma once
// A pseudo-terminal for tests of anything that crosses the serial link: the
// program opens path() (the slave side) as its port, the test talks on the
// master side. The peer keeps a slave descriptor of its own open, so the
// program can close and reopen the port without the master seeing a hang-up,
// and so tests can read the line settings the program applied (termios()).

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <termios.h>

class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    QString path() const { return path_; }
    int masterFd() const { return master_; }
    int slaveFd() const { return slave_; }
    // The slave side's current line settings.
    struct termios termios() const;

    // Writes all bytes to the master side (the program receives them).
    void send(const QByteArray& bytes);
    // What the program sent so far and nobody took yet (no waiting).
    QByteArray readAvailable();
    // Waits until n bytes came (or timeoutMs passed) and returns what came.
    QByteArray readExactly(int n, int timeoutMs = 10000);

    // Answers on a thread of its own: every time bytes arrive, respond is
    // called with everything received and not yet consumed; it removes what
    // it consumed from the buffer and returns the bytes to send back.
    using Responder = std::function<QByteArray(QByteArray& received)>;
    void startResponder(Responder respond);
    void stopResponder();
    // Bytes the responder has seen in total.
    long long responderBytes() const { return responderBytes_.load(); }

    // Closes the master side: the program's port sees a hang-up.
    void hangUp();
    // Closes the peer's own slave descriptor.
    void closeSlave();

private:
    int master_ = -1;
    int slave_ = -1;
    int stopFd_ = -1;
    QString path_;
    std::thread responder_;
    std::atomic<long long> responderBytes_{0};
};

// Serves the Qt event queue until pred() is true or timeoutMs passed;
// returns pred().
bool pumpUntil(const std::function<bool()>& pred, int timeoutMs = 10000);
// Serves the Qt event queue for ms milliseconds.
void pumpFor(int ms);
