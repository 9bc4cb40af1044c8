// pavlor-bench perft FEN DEPTH [--against PROGRAM]: the legal-move tree's leaf count and speed,
// optionally beside a UCI engine's own "go perft" on the same position and depth.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_registry.h"
#include "chess/perft.h"

extern char** environ;

namespace pavlor::bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A UCI engine on two pipes, spawned without a shell.
class UciPeer {
  public:
    // Takes a program name only, without arguments. If the pipes cannot be made the members keep
    // their defaults and Running() is false.
    explicit UciPeer(const std::string& program) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // Were the child to keep the write end of its own input, it would never see that input
        // end.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const bool spawned =
            posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        // With this copy open, WaitFor would block forever on a peer that has exited instead of
        // reaching end of output.
        close(fromChild[1]);
        toPeer_ = fdopen(toChild[1], "w");
        fromPeer_ = fdopen(fromChild[0], "r");
        // After a failed spawn the pid is not meaningful; -1 makes Running() false and keeps the
        // destructor from waiting for it.
        if (!spawned) pid_ = -1;
    }
    // The order matters: the peer is told to quit and its input closed before waitpid, which would
    // otherwise wait for a process that is still expecting commands.
    ~UciPeer() {
        if (toPeer_) {
            Send("quit");
            std::fclose(toPeer_);
        }
        if (fromPeer_) std::fclose(fromPeer_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // Send and WaitFor use the streams unchecked, so callers must test this first.
    bool Running() const { return pid_ > 0 && toPeer_ && fromPeer_; }
    void Send(const std::string& line) {
        std::fprintf(toPeer_, "%s\n", line.c_str());
        // A stream on a pipe is fully buffered; without the flush the command would stay here
        // while WaitFor waits for its answer.
        std::fflush(toPeer_);
    }
    // The first line starting with prefix, or "" at end of output.
    std::string WaitFor(const char* prefix) {
        // A longer line arrives in pieces, and the prefix is compared with the start of each
        // piece.
        char line[4096];
        while (std::fgets(line, sizeof line, fromPeer_))
            if (std::strncmp(line, prefix, std::strlen(prefix)) == 0) return line;
        return "";
    }

  private:
    pid_t pid_ = -1;
    std::FILE* toPeer_ = nullptr;
    std::FILE* fromPeer_ = nullptr;
};

// Start-up and position set-up are finished before the clock starts, because "readyok" is awaited
// first. The timed part is the "go perft" command up to its total.
int RunPeer(const std::string& program, const std::string& fen, int depth, double ourNps) {
    // Writing to a peer that has exited then fails instead of ending this program.
    signal(SIGPIPE, SIG_IGN);
    UciPeer peer(program);
    if (!peer.Running()) {
        std::fprintf(stderr, "perft: cannot start %s\n", program.c_str());
        return 1;
    }
    peer.Send("uci");
    peer.WaitFor("uciok");
    peer.Send("position fen " + fen);
    peer.Send("isready");
    peer.WaitFor("readyok");
    const auto start = Clock::now();
    peer.Send("go perft " + std::to_string(depth));
    const std::string result = peer.WaitFor("Nodes searched:");
    const double seconds = SecondsSince(start);
    if (result.empty()) {
        std::fprintf(stderr, "perft: %s gave no node count\n", program.c_str());
        return 1;
    }
    // 15 is the length of "Nodes searched:"; strtoull skips the blank after it.
    const unsigned long long nodes = std::strtoull(result.c_str() + 15, nullptr, 10);
    const double nps = nodes / seconds;
    // Above 1 means our move generator is the faster one.
    std::printf("peer-nodes: %llu\npeer-nps: %.0f\nratio: %.3f\n", nodes, nps, ourNps / nps);
    return 0;
}

int RunPerft(const std::vector<std::string>& args) {
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--against")) {
        std::fprintf(stderr, "usage: pavlor-bench perft FEN DEPTH [--against PROGRAM]\n");
        return 2;
    }
    BoardSquares board;
    bool white = true;
    const int depth = std::atoi(args[1].c_str());
    // atoi turns text that is not a number into 0, which the lower bound rejects.
    if (!ReadPerftPosition(args[0], board, white) || depth < 1 || depth > 12) {
        std::fprintf(stderr, "perft: bad position or depth\n");
        return 2;
    }
    const auto start = Clock::now();
    // Ply 0 means white to move, ply 1 black.
    const uint64_t nodes = Perft(board, white ? 0 : 1, depth, VariantNormal);
    const double seconds = SecondsSince(start);
    const double nps = seconds > 0 ? nodes / seconds : 0;
    std::printf("nodes: %llu\nnps: %.0f\n", static_cast<unsigned long long>(nodes), nps);
    // Our figures go out before the peer starts, so they are not held back during its run when the
    // output is a pipe or file.
    std::fflush(stdout);
    return args.size() == 4 ? RunPeer(args[3], args[0], depth, nps) : 0;
}

const RegisterSubcommand registered("perft", "FEN DEPTH [--against PROGRAM]", RunPerft);

}  // namespace
}  // namespace pavlor::bench
