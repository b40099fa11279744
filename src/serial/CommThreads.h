#pragma once
// The serial component's worker threads. Both are created by TCustomCommX::Open
// and stopped by TCustomCommX::Close; neither calls user code: events go to the
// user-interface thread through the component's hand-off.

#include <atomic>
#include <thread>

class TCustomCommX;

// What both workers share: the thread, its terminated flag and its own event
// (an eventfd: the transmit thread's wake-up, the receive thread's stop
// signal).
class TCommThread {
public:
    TCommThread(TCustomCommX* owner, int fd) : owner_(owner), fd_(fd) {}
    virtual ~TCommThread();
    TCommThread(const TCommThread&) = delete;
    TCommThread& operator=(const TCommThread&) = delete;

    void Start();  // throws std::system_error when no thread can be made
    // Stop: set the terminated flag and signal the thread's event. The stop
    // holds whatever point of its loop the thread has reached.
    virtual void Terminate();
    bool Finished() const { return finished_.load(); }
    void Join();

protected:
    virtual void Execute() = 0;
    void Signal();
    void Drain();
    static void Pause(int ms);

    TCustomCommX* owner_;
    int fd_;
    int eventFd_ = -1;
    std::atomic<bool> terminated_{false};

private:
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// Takes the blocks Write queued, writes them in order and, in the two
// half-duplex modes, drives RTS once around each batch.
class TCommTransThread : public TCommThread {
public:
    using TCommThread::TCommThread;
    ~TCommTransThread() override;

    void Terminate() override;
    // Wakes a write that waits for room (used by PurgeTrans).
    void Wake() { Signal(); }

    std::atomic<bool> Purging{false};
    std::atomic<int> RtsDelay{0};

private:
    void Execute() override;
    void WriteBlock(const unsigned char* data, int size);
    void RtsOn();
    void RtsOff();
    void SetRts(bool on);
};

// Waits for line events (bytes arrived, break, line error) and hands each to
// the user-interface thread, errors first, then break, then bytes.
class TCommReceiveThread : public TCommThread {
public:
    using TCommThread::TCommThread;
    ~TCommReceiveThread() override;

    // While a reader holds the receive events, how often the thread looks
    // whether the hold has ended: bytes that arrive after a hold are handed
    // to OnReceive at most this much later.
    static constexpr int HeldRecheckMs = 20;

private:
    void Execute() override;
    // Blocks until the stop signal only (after a hang-up).
    void WaitForStop();
};
