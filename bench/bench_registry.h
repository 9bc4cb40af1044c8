// pavlor-bench subcommands register themselves here; main() dispatches by name.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pavlor::bench {

using Subcommand = std::function<int(const std::vector<std::string>& args)>;

struct SubcommandInfo {
    std::string usage;
    Subcommand run;
};

std::map<std::string, SubcommandInfo>& Subcommands();

struct RegisterSubcommand {
    RegisterSubcommand(const std::string& name, const std::string& usage, Subcommand run) {
        Subcommands()[name] = {usage, std::move(run)};
    }
};

}  // namespace pavlor::bench
