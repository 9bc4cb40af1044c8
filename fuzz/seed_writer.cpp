// Writes the seeds and dictionaries that come from the program itself rather than from files:
// the settings file as the program writes it, option names, and typical engine output.
//
//   pavlor-fuzz-seeds OUTPUT_DIR
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/app_settings.h"
#include "settings/option_table.h"
#include "settings/settings_file.h"

namespace fs = std::filesystem;
using namespace pavlor;

namespace {

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Seeds of line-driven targets start with the target's choice bytes.
void WriteSeeds(const fs::path& dir, const std::string& prefix,
                const std::vector<std::string>& seeds) {
    int n = 0;
    for (const std::string& seed : seeds) Write(dir / ("seed" + std::to_string(++n)), prefix + seed);
}

void WriteOptionSeeds(const fs::path& out) {
    ResetSettings();
    Write(out / "parse_options" / "defaults.ini", std::string(1, '\0') + SettingsFileText(appSettings));
    std::string dict;
    for (const OptionRow& row : OptionTable())
        if (!row.name.empty()) dict += "\"/" + std::string(row.name) + "=\"\n";
    Write(out / "options.dict", dict);
}

const std::vector<std::string> engineLines = {
    "move e2e4\n1. ... e7e5\n",
    "feature ping=1 setboard=1 san=0 usermove=1 time=1 draw=1 sigint=0 myname=\"x y\" done=1\n",
    "pong 1\nping 2\n",
    "Illegal move: e2e5\nError (unknown command): analyze\nError (bad st): st 30\n",
    "telluser hello\ntellusererror oops\ntellopponent hi\ntellothers x\ntellall y\n",
    "askuser tag What now?\ntellics say hi\ntellicsnoalias tell x\nwhisper hi\n",
    "Hint: e2e4\n\tbook e4 50%\n\td4 30%\nnot a book line\n",
    "1-0 {White mates}\n0-1 {Black resigns}\n1/2-1/2 {Draw}\n",
    "White resigns\nBlack resign\nresign\ncomputer resigns\nopponent mates\ncheckmate\n",
    "offer draw\n",
    "12 34 5 1000 e2e4 e7e5\n12. 34 5 1000 e2e4 (book)\n    g1f3 b8c6\n",
    "(only move) e2e4\nstat01: 10 2000 6 12 30 e2e4\n++\n--\n",
    "kibitz Hello from Crafty\ntime Illegal\nunknown host\n",
};

void WriteEngineSeeds(const fs::path& out) {
    // Engine, mode (and plies played), flags: the first engine as Black after 1. e4 with thinking
    // shown; the second engine of a two-engine game; the first engine playing on a server.
    WriteSeeds(out / "engine_line" / "black", {'\0', '\x22', '\x01'}, engineLines);
    WriteSeeds(out / "engine_line" / "two", {'\x01', '\x05', '\x01'}, engineLines);
    WriteSeeds(out / "engine_line" / "ics", {'\0', '\x0c', '\x31'}, engineLines);
    WriteSeeds(out / "engine_features", std::string(1, '\0'),
               {"ping=1 setboard=1 playother=1 san=1 usermove=1 time=1 draw=0 sigint=0 sigterm=1 "
                "reuse=0 analyze=1 myname=\"Some Engine 1.0\" variants=\"normal,wildcastle\" "
                "colors=0 ics=1 name=1 pause=1 done=0\n",
                "done=1\nfoo=1 bar=\"x\"\n"});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    fs::path out = argv[1];
    WriteOptionSeeds(out);
    WriteEngineSeeds(out);
    return 0;
}
