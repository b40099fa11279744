// Round trip over the serial component: one 53-byte request written, one
// answer byte read back, against a pseudo-terminal whose master side is
// served by a small echo thread (one byte back for every 53 received).
#include "BenchMain.h"
#include "serial/CommX.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Bytes per request; the echo thread sends one answer byte back for each full group of this many
// bytes it receives.
constexpr int kRequest = 53;

class EchoPeer {
public:
    EchoPeer()
    {
        char name[256] = {};
        ::openpty(&master_, &slave_, name, nullptr, nullptr);
        path_ = QString::fromLocal8Bit(name);
        // The eventfd is the stop signal: `run` polls it beside the master, so the thread can be
        // woken out of an endless poll.
        stop_ = ::eventfd(0, EFD_CLOEXEC);
        thread_ = std::thread([this] { run(); });
    }
    ~EchoPeer()
    {
        eventfd_t one = 1;
        // Waking the thread and joining it comes before closing the descriptors, so `run` never
        // polls or reads a closed one.
        [[maybe_unused]] ssize_t n = ::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(stop_);
        ::close(slave_);
        ::close(master_);
    }
    QString path() const { return path_; }

private:
    void run()
    {
        // Counts bytes across reads, since a request can arrive split or joined: reads of 40 and
        // then 66 bytes give 106, so two answers and 0 left over.
        int pending = 0;
        for (;;) {
            pollfd fds[2] = {{master_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            // Stop is checked before reading, so a stop wins even when the master also has data.
            if (fds[1].revents) return;
            char buf[512];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            pending += int(n);
            while (pending >= kRequest) {
                pending -= kRequest;
                const char ack = 0x06;
                [[maybe_unused]] ssize_t w = ::write(master_, &ack, 1);
            }
        }
    }

    int master_ = -1, slave_ = -1, stop_ = -1;
    QString path_;
    std::thread thread_;
};

void BM_SerialRoundTrip53(benchmark::State& state)
{
    EchoPeer peer;
    TCommX comm;
    comm.SetPortResolver([&](int) { return peer.path(); });
    comm.SetBitRate(115200);
    comm.SetFlowCtrl(cfcNone);
    comm.SetTimeOutReceive(300);
    comm.Open();
    unsigned char request[kRequest];
    for (int i = 0; i < kRequest; ++i) request[i] = static_cast<unsigned char>(0xD0 + i);
    for (auto _ : state) {
        char answer = 0;
        // Each iteration is one full round trip; a failed write, a short or timed-out read, or a
        // wrong byte ends the run.
        if (!comm.Write(request, kRequest) || comm.Read(&answer, 1) != 1 || answer != 0x06) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    comm.Close();
}
// Real time, because the loop mostly waits on the pseudo-terminal rather than using the CPU.
BENCHMARK(BM_SerialRoundTrip53)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::runBenchmarks<QCoreApplication>(argc, argv); }
