/*
 * Runs the subcommand named by the first argument from a table filled by RegisterSubcommand
 * objects; a missing or unknown name prints the table and returns 2.
 */
#include <cstdio>

#include "bench_registry.h"

namespace pavlor::bench {
// The table is built at the first call, so a registration during static initialisation finds it
// ready.
std::map<std::string, SubcommandInfo>& Subcommands() {
    static std::map<std::string, SubcommandInfo> table;
    return table;
}
}  // namespace pavlor::bench

int main(int argc, char** argv) {
    using namespace pavlor::bench;
    if (argc < 2 || !Subcommands().count(argv[1])) {
        std::fprintf(stderr, "usage: pavlor-bench SUBCOMMAND ARGS...\n");
        for (const auto& [name, info] : Subcommands())
            std::fprintf(stderr, "  %s %s\n", name.c_str(), info.usage.c_str());
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    return Subcommands()[argv[1]].run(args);
}
