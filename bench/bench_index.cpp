// pavlor-bench index FILE: indexes a game file into the game list, as opening it with the game
// list does; the figures are the whole indexing pass.
#include <chrono>
#include <cstdio>

#include "bench_registry.h"
#include "records/game_list.h"

namespace pavlor::bench {

// The four figures both game-file benchmarks print.
void PrintGameFileFigures(long games, double seconds, long bytes) {
    std::printf("games: %ld\n", games);
    std::printf("seconds: %.3f\n", seconds);
    std::printf("games_per_second: %.0f\n", seconds > 0 ? games / seconds : 0.0);
    std::printf("mb_per_second: %.1f\n", seconds > 0 ? bytes / 1e6 / seconds : 0.0);
}

long FileBytes(std::FILE* file) {
    std::fseek(file, 0, SEEK_END);
    long bytes = std::ftell(file);
    std::rewind(file);
    return bytes;
}

namespace {

int IndexCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: pavlor-bench index FILE\n");
        return 2;
    }
    std::FILE* file = std::fopen(args[0].c_str(), "rb");
    if (!file) {
        std::perror(args[0].c_str());
        return 1;
    }
    long bytes = FileBytes(file);
    auto start = std::chrono::steady_clock::now();
    int status = BuildGameList(file);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::fclose(file);
    if (status != 0) {
        std::fprintf(stderr, "Cannot build game list: %d\n", status);
        return 1;
    }
    PrintGameFileFigures(static_cast<long>(gameListEntries.size()), elapsed.count(), bytes);
    return 0;
}

RegisterSubcommand indexCommand("index", "FILE", IndexCommand);

}  // namespace
}  // namespace pavlor::bench
