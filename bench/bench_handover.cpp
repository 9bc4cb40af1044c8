// pavlor-bench handover [ROUNDS]: how long a reader thread waits for the main thread to run its
// hand-over (median and 99th percentile, microseconds), on the headless program's own loop; and
// how long a line written into a watched pipe takes to reach its callback on the main thread.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_registry.h"
#include "comms/input_watch.h"
#include "frontend/headless/event_loop.h"
#include "frontend/services.h"

namespace pavlor::bench {
namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Installs itself as the global front end for its lifetime, so TheFrontEnd() calls made during a
// measurement end up in the given loop. The loop is held by reference and must outlive this
// object, so both measurements declare the loop first.
class LoopFrontEnd : public FrontEnd {
  public:
    explicit LoopFrontEnd(EventLoop& mainLoop) : loop(mainLoop) { InstallFrontEnd(this); }
    ~LoopFrontEnd() override { InstallFrontEnd(nullptr); }
    void RunOnMainThread(const std::function<void()>& work) override { loop.RunOnMainThread(work); }

  private:
    EventLoop& loop;
};

// Takes the samples by value because it sorts them. With 20000 samples the median is element 10000
// and the 99th percentile element 19800. Integer division keeps both indexes below the size, and
// an empty set prints no line at all.
void Report(const char* name, std::vector<double> samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    double median = samples[samples.size() / 2];
    double p99 = samples[samples.size() * 99 / 100];
    std::printf("%s rounds %zu median_us %.2f p99_us %.2f\n", name, samples.size(), median, p99);
}

// The calling thread runs the loop while a second thread times each whole RunOnMainThread call.
// Only that thread touches samples until join.
std::vector<double> MeasureHandOver(int rounds) {
    EventLoop loop;
    LoopFrontEnd frontEnd(loop);
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(rounds));
    std::thread reader([&] {
        // Built once, outside the timed stretch, so constructing the std::function is not part of
        // a sample.
        std::function<void()> work = [] {};
        for (int i = 0; i < rounds; ++i) {
            auto start = Clock::now();
            TheFrontEnd().RunOnMainThread(work);
            samples.push_back(MicrosecondsSince(start));
        }
        loop.Quit(0);
    });
    loop.Run([](int) {});
    reader.join();
    return samples;
}

// Shared by the writer thread and the callback. The writer sets written, the callback reads it and
// adds a sample, and delivered tells the writer that it may overwrite written for the next round.
struct PipeRound {
    Clock::time_point written;
    std::vector<double> samples;
    std::atomic<int> delivered{0};
};

void LineArrived(InputWatch*, void* userData, char*, int count, int) {
    auto& round = *static_cast<PipeRound*>(userData);
    if (count <= 0) return;
    round.samples.push_back(MicrosecondsSince(round.written));
    // Counted only after the sample is stored; the release pairs with the acquire load in the
    // writer's wait.
    round.delivered.fetch_add(1, std::memory_order_release);
}

// Keeps one line in flight at a time: round 0 waits until delivered reaches 1, round 1 until it
// reaches 2. A failed pipe2 returns no samples, and Report then prints nothing.
std::vector<double> MeasurePipeToCallback(int rounds) {
    EventLoop loop;
    LoopFrontEnd frontEnd(loop);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    PeerLink link;
    link.channelKind = ProcChild;
    link.fromChannel = ends[0];
    PipeRound round;
    round.samples.reserve(static_cast<size_t>(rounds));
    InputWatch* source = WatchInput(&link, true, LineArrived, &round);
    std::thread writer([&] {
        for (int i = 0; i < rounds; ++i) {
            round.written = Clock::now();
            // A short or failed write ends the rounds early, but Quit below still runs, so the
            // loop stops and the samples so far are reported.
            if (write(ends[1], "usermove e2e4\n", 14) != 14) break;
            while (round.delivered.load(std::memory_order_acquire) <= i) std::this_thread::yield();
        }
        loop.Quit(0);
    });
    loop.Run([](int) {});
    writer.join();
    UnwatchInput(source);
    close(ends[1]);
    CloseAllInputWatches();
    return round.samples;
}

int RunHandOverBench(const std::vector<std::string>& args) {
    // Text that is not a number gives 0 from atoi and is raised to one round.
    int rounds = args.empty() ? 20000 : std::max(1, std::atoi(args[0].c_str()));
    Report("handover", MeasureHandOver(rounds));
    Report("pipe_line_to_callback", MeasurePipeToCallback(rounds));
    return 0;
}

RegisterSubcommand registration("handover", "[ROUNDS]", RunHandOverBench);

}  // namespace
}  // namespace pavlor::bench
