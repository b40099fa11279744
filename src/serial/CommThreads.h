#pragma once
// The serial component's worker threads. Both are created by TCustomCommX::Open
// and stopped by TCustomCommX::Close; neither calls user code: events go to the
// user-interface thread through the component's hand-off.

#include <atomic>
#include <thread>

class TCustomCommX;

// Takes the blocks Write queued, writes them in order and, in the two
// half-duplex modes, drives RTS once around each batch.
class TCommTransThread {
public:
    TCommTransThread(TCustomCommX* owner, int fd);
    ~TCommTransThread();
    TCommTransThread(const TCommTransThread&) = delete;
    TCommTransThread& operator=(const TCommTransThread&) = delete;

    void Start();  // throws std::system_error when no thread can be made
    // Stop: set the terminated flag and wake the thread.
    void Terminate();
    // Wakes a write that waits for room (used by PurgeTrans and Terminate).
    void Wake();
    bool Finished() const { return finished_.load(); }
    void Join();

    std::atomic<bool> Purging{false};
    std::atomic<int> RtsDelay{0};

private:
    void Execute();
    void WriteBlock(const unsigned char* data, int size);
    void RtsOn();
    void RtsOff();
    void SetRts(bool on);
    void Pause(int ms);

    TCustomCommX* owner_;
    int fd_;
    int wakeFd_ = -1;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// Waits for line events (bytes arrived, break, line error) and hands each to
// the user-interface thread, errors first, then break, then bytes.
class TCommReceiveThread {
public:
    TCommReceiveThread(TCustomCommX* owner, int fd);
    ~TCommReceiveThread();
    TCommReceiveThread(const TCommReceiveThread&) = delete;
    TCommReceiveThread& operator=(const TCommReceiveThread&) = delete;

    void Start();
    void Terminate();
    bool Finished() const { return finished_.load(); }
    void Join();

private:
    void Execute();
    // Blocks until the stop signal only (after a hang-up).
    void WaitForStop();

    TCustomCommX* owner_;
    int fd_;
    int stopFd_ = -1;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};
