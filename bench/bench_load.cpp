// pavlor-bench load FILE: loads every game of a file through its game list: scanning, move
// resolution, SAN and check marks into the game record; no engine and no display.
#include <chrono>
#include <cstdio>

#include "bench_registry.h"
#include "controller/game_record.h"
#include "frontend/services.h"
#include "records/game_list.h"
#include "records/game_loader.h"
#include "settings/app_settings.h"

namespace pavlor::bench {

void PrintGameFileFigures(long games, double seconds, long bytes);
long FileBytes(std::FILE* file);

namespace {

// Counts what would have been shown as an error; shows nothing.
class CountingFrontEnd : public FrontEnd {
  public:
    CountingFrontEnd() { InstallFrontEnd(this); }
    ~CountingFrontEnd() override { InstallFrontEnd(nullptr); }
    void ShowErrorBox(std::string_view text) override {
        if (errors++ == 0) firstError = text;
    }
    long errors = 0;
    std::string firstError;
};

int LoadCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: pavlor-bench load FILE\n");
        return 2;
    }
    std::FILE* file = std::fopen(args[0].c_str(), "rb");
    if (!file) {
        std::perror(args[0].c_str());
        return 1;
    }
    CountingFrontEnd frontEnd;
    appSettings.noChessProgram = true;
    appSettings.timeDelay = 0;
    long bytes = FileBytes(file);
    auto start = std::chrono::steady_clock::now();
    if (BuildGameList(file) != 0) return 1;
    long games = static_cast<long>(gameListEntries.size());
    long loaded = 0;
    for (long number = 1; number <= games; ++number)
        if (LoadGame(file, static_cast<int>(number), "bench", true)) ++loaded;
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    PrintGameFileFigures(loaded, elapsed.count(), bytes);
    if (frontEnd.errors)
        std::fprintf(stderr, "%ld messages, the first: %s\n", frontEnd.errors,
                     frontEnd.firstError.c_str());
    return 0;
}

RegisterSubcommand loadCommand("load", "FILE", LoadCommand);

}  // namespace
}  // namespace pavlor::bench
