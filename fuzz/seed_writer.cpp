// Writes the seeds and dictionaries that come from the program itself rather than from files:
// the settings file as the program writes it, option names, and typical engine output.
//
//   pavlor-fuzz-seeds OUTPUT_DIR
#include <algorithm>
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

// Creates missing parent directories, so callers can name any nested path. Binary mode keeps
// control bytes and newlines exactly as given; an existing file is replaced.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Seeds of line-driven targets start with the target's choice bytes.
void WriteSeeds(const fs::path& dir, const std::string& prefix,
                const std::vector<std::string>& seeds) {
    // Files are numbered from 1 in list order, so reordering a list changes which seed a file name
    // holds.
    int n = 0;
    for (const std::string& seed : seeds)
        Write(dir / ("seed" + std::to_string(++n)), prefix + seed);
}

void WriteOptionSeeds(const fs::path& out) {
    ResetSettings();
    // The leading zero byte is the target's choice byte: its low bit is clear, so the rest is read
    // as a settings file and not as a command line.
    Write(out / "parse_options" / "defaults.ini",
          std::string(1, '\0') + SettingsFileText(appSettings));
    std::string dict;
    // Each named row becomes one quoted dictionary entry; a row named "x" gives "/x=" with its
    // quotes. Rows without a name are skipped, as they would add a bare "/=".
    for (const OptionRow& row : OptionTable())
        if (!row.name.empty()) dict += "\"/" + std::string(row.name) + "=\"\n";
    Write(out / "options.dict", dict);
}

// Each string is one seed. Its lines go to the same engine in order, so a later line meets the
// state left by the earlier ones.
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
    // 0x05 is mode 5 with no plies played, since bits 5-6 are clear.
    WriteSeeds(out / "engine_line" / "two", {'\x01', '\x05', '\x01'}, engineLines);
    // 0x0c is mode 12. 0x31 sets bits 0, 4 and 5: thinking shown, server mode on and login done.
    WriteSeeds(out / "engine_line" / "ics", {'\0', '\x0c', '\x31'}, engineLines);
    // The zero byte picks the first engine. The target calls ParseEngineFeatures directly, so
    // these lines carry only the name=value pairs, without the word "feature" that engineLines
    // needs.
    WriteSeeds(out / "engine_features", std::string(1, '\0'),
               {"ping=1 setboard=1 playother=1 san=1 usermove=1 time=1 draw=0 sigint=0 sigterm=1 "
                "reuse=0 analyze=1 myname=\"Some Engine 1.0\" variants=\"normal,wildcastle\" "
                "colors=0 ics=1 name=1 pause=1 done=0\n",
                "done=1\nfoo=1 bar=\"x\"\n"});
}

// A short session on a server: banner, login, an observed game with its move list, chat, notices.
const std::string boardStart =
    "rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR W -1 1 1 1 1 0 42 "
    "alice bob 0 5 0 39 39 300 300 1 none (0:00) none 0 0\n";
// The boards are stored without "<12> ", as the board_line target expects; the other users add it
// themselves.
const std::string boardAfterE4 =
    "rnbqkbnr pppppppp -------- -------- ----P--- -------- PPPP-PPP RNBQKBNR B 4 1 1 1 1 0 42 "
    "alice bob 0 5 0 39 39 300 300 1 P/e2-e4 (0:00) e4 0 1\n";
// The position is after 2. Nf3 Nc6 with White to move, which is also where moveList ends.
const std::string boardAfterNf3 =
    "r-bqkbnr pppp-ppp --n----- ----p--- ----P--- -----N-- PPPP-PPP RNBQKB-R W -1 1 1 1 1 2 42 "
    "alice bob 1 5 0 39 39 290 295 3 N/b8-c6 (0:05) Nc6 1 1\n";
// Begins at the players' names because the move_list target hands its text straight to
// MoveListParser. The server scene puts the header and "Move  " in front.
const std::string moveList =
    "alice                   bob\n"
    "----  ---------------------   ---------------------\n"
    "  1.  e4      (0:00.000)      e5      (0:00.000)\n"
    "  2.  Nf3     (0:01.000)      Nc6     (0:02.000)\n"
    "      {Still in progress} *\n";

// Puts a length byte before each piece, the format the ics_output target reads: 60 characters with
// piece 23 become chunks of 23, 23 and 14. The piece size must be 1 to 254, since 0 would never
// advance and 255 announces a two-byte length.
std::string Chunked(const std::string& text, std::size_t piece) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += piece) {
        std::size_t n = std::min(piece, text.size() - i);
        out += static_cast<char>(n);
        out += text.substr(i, n);
    }
    return out;
}

void WriteIcsSeeds(const fs::path& out) {
    // Scenes of a session, each small enough for the target's input limit.
    const std::vector<std::string> scenes = {
        "\xff\xfb\x01Welcome to the Free Internet Chess Server at freechess.org\n"
        "login: Press return to enter the server as \"GuestABCD\":\n"
        "Logging you in as \"GuestABCD\"; you may use this name to play unrated games.\n"
        "\xff\xfc\x01\nfics% ",
        "Game notification: alice (1500) vs. bob (1400) rated blitz 5 0\n"
        "Creating: alice (1500) bob (1400) rated blitz 5 0\n"
        "{Game 42 (alice vs. bob) Creating rated blitz match.}\n"
        "Adding game 42 to observation list.\nfics% \n<12> " +
            boardAfterE4 + "fics% ",
        "Movelist for game 42:\n\nalice (1500) vs. bob (1400) --- Tue Dec 22 04:00 2026\n"
        "Rated blitz match, initial time: 5 minutes, increment: 0 seconds.\n\nMove  " +
            moveList + "fics% ",
        "<12> " + boardAfterNf3 + "<b1> game 42 white [PN] black [p]\nfics% ",
        "bob tells you: hello there\nalice(50): channel text\n \\   continued line\n"
        "charlie whispers: nice\nbob(1400) offers you a draw.\n 1: a note line\nfics% ",
        "Illegal move (e5).\nclock paused\nclock resumed\n"
        "{Game 42 (alice vs. bob) alice resigns} 0-1\nRemoving game 42 from observation list.\n"
        "Entering examine mode for game 42\nno longer examining game 42\nfics% ",
    };
    int n = 0;
    for (const std::string& scene : scenes) {
        ++n;
        // The same scene is written twice: pieces of 250 keep most lines whole, and pieces of 23
        // cut them in the middle. The options 0x01 0x13 mean login done, observing, game number
        // 42.
        for (std::size_t piece : {250, 23})
            Write(out / "ics_output" / ("scene" + std::to_string(n) + "-" + std::to_string(piece)),
                  std::string("\x01\x13", 2) + Chunked(scene, piece));
        // 0x0d sets login done, zippyTalk and zippyPlay; 0x05 picks ModeIcsPlayingWhite and leaves
        // the game number at -1.
        Write(out / "ics_output" / ("zippy" + std::to_string(n)),
              std::string("\x0d\x05", 2) + Chunked(scene, 250));
    }
    // A remote shell's failure report, and an old-style board that asks for style 12.
    Write(out / "ics_output" / "rsh",
          std::string("\x00\x00", 2) + Chunked("\x01no such host\n", 50));
    Write(out / "ics_output" / "style10",
          std::string("\x01\x00", 2) + Chunked("<<< style 10 board >>>\n#@#\nfics% ", 100));

    // 0x20 turns on only highlightLastMove; 0x00 means idle, move-list state 0 and no game number.
    WriteSeeds(out / "board_line", {'\x20', '\x00'}, {boardAfterE4 + boardAfterNf3});
    // 0x12 picks observing from its low three bits and move-list state 2 from 0x12 >> 3.
    WriteSeeds(out / "board_line" / "list", {'\x00', '\x12'}, {boardStart + boardAfterE4});
    // The boards run backwards, so the game is taken back. 0x43 is examining and game 42; the
    // state is (0x43 >> 3) % 6 = 8 % 6 = 2.
    WriteSeeds(out / "board_line" / "examine", {'\x08', '\x43'},
               {boardAfterNf3 + boardAfterE4 + boardStart});
    // 0x10 sets game number 42 while observing. Bit 5 is clear, so this board is read before any
    // list header.
    WriteSeeds(out / "move_list", {'\x10'}, {"<12> " + boardAfterNf3 + moveList});
    // 0x30 also sets bit 5, so both boards are read with move-list state 2.
    WriteSeeds(out / "move_list" / "start", {'\x30'},
               {"<12> " + boardAfterNf3 + "<12> " + boardStart + moveList});
    // No board comes first, so the list is parsed against a freshly reset record.
    WriteSeeds(out / "move_list" / "bare", {'\x00'}, {moveList});
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is accepted. The writers below fill separate paths, so their order does
    // not matter.
    if (argc != 2) return 2;
    fs::path out = argv[1];
    WriteOptionSeeds(out);
    WriteEngineSeeds(out);
    WriteIcsSeeds(out);
    return 0;
}
