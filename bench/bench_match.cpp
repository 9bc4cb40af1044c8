// pavlor-bench match [GAMES [TIMECONTROL [FIRST [SECOND]]]]: Pavlor's own cost of an engine match.
//
// The same match (phalanx against stockfish behind polyglot by default, 2 games of 0:10 by
// default) is played twice: by Pavlor's back end with the headless front end, and by a minimal
// driver that only relays the same protocol lines between the engines. Each engine runs behind
// a tap (pavlor-bench tap LOG COMMAND...) that timestamps the moves it hands out and the moves it
// receives, so the latency from one engine's "move" line to that move reaching the other engine
// is measured the same way for both. CPU time is each player's own (RUSAGE_SELF of a forked
// process: the engines and taps are not counted).
//
// Run it from a Release build with the engines on the path (it adds /usr/games itself), e.g.
// "pavlor-bench match 4 0:10". It prints one line per player (moves, CPU time per move, latency
// median, 95th percentile and maximum) and the ratios of Pavlor to the relay. Both runs' files
// (engine taps, Pavlor's output and saved games) are left in $TMPDIR/pavlor-bench-match.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_registry.h"
#include "comms/command_line.h"
#include "comms/peer_link.h"
#include "controller/startup.h"
#include "frontend/headless/console_input.h"
#include "frontend/headless/headless_front_end.h"
#include "frontend/services.h"
#include "settings/app_settings.h"
#include "settings/startup_settings.h"

extern char** environ;

namespace pavlor::bench {
namespace {

// The monotonic clock is common to all processes on the machine, so stamps written by two separate
// taps can be subtracted from each other.
long long NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// User plus system time in milliseconds: 1 s and 250000 us of user time alone count as 1250.
double CpuMsOf(const rusage& usage) {
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
           usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

// Engines may end lines with "\r\n". Without this the length tests in IsMoveLine would miss
// "e2e4\r".
std::string Trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// A coordinate move as the controller sends it ("e2e4", "e7e8q", "usermove e2e4", "N@f3").
bool IsMoveLine(const std::string& line) {
    std::string text = line.rfind("usermove ", 0) == 0 ? line.substr(9) : line;
    if (text.size() == 4 && text[1] == '@') return true;
    // The length is tested first, so the indexes stay in range. A fifth character is accepted
    // whatever it is, which lets promotions such as "e7e8q" through.
    return (text.size() == 4 || text.size() == 5) && text[0] >= 'a' && text[0] <= 'h' &&
           text[1] >= '1' && text[1] <= '8' && text[2] >= 'a' && text[2] <= 'h' && text[3] >= '1' &&
           text[3] <= '8';
}

bool IsEngineMove(const std::string& line) {
    return line.rfind("move ", 0) == 0;
}

// Starts argv[0], looked up on the PATH, with in as its standard input and out as its standard
// output and error. Returns -1 on failure. The caller still owns both descriptors and has to close
// its copies. argv must not be empty.
pid_t Spawn(const std::vector<std::string>& argv, int in, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Splits a byte stream into lines; calls onLine for each complete one.
struct LineSplitter {
    // Holds the tail that has no newline yet. Feeding "move e2" calls nothing; feeding "e4\nfoo"
    // next delivers "move e2e4" and keeps "foo".
    std::string partial;
    template <typename F>
    void Feed(const char* data, size_t count, F onLine) {
        partial.append(data, count);
        size_t start = 0;
        for (size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1)
            onLine(Trimmed(partial.substr(start, nl - start)));
        // Removes all delivered lines in one go after the loop, since start and nl are offsets
        // into the unshortened text.
        partial.erase(0, start);
    }
};

// ---- the tap ----

int RunTap(const std::vector<std::string>& args) {
    // The first argument is the log file; the others are the engine's command.
    if (args.size() < 2) return 2;
    // The engine's command arrives already split into its words.
    std::vector<std::string> command(args.begin() + 1, args.end());
    int toEngine[2], fromEngine[2];
    if (pipe(toEngine) != 0 || pipe(fromEngine) != 0) return 1;
    // The engine must not inherit the tap's own pipe ends. If it held the write end of its own
    // input, it would see no end of file when the tap closes that pipe.
    fcntl(toEngine[1], F_SETFD, FD_CLOEXEC);
    fcntl(fromEngine[0], F_SETFD, FD_CLOEXEC);
    pid_t engine = Spawn(command, toEngine[0], fromEngine[1]);
    close(toEngine[0]);
    // With this copy left open, reading the engine's output would never reach end of file and the
    // loop below would not finish.
    close(fromEngine[1]);
    if (engine < 0) return 1;
    // Interrupts are meant for the engine, which shares the tap's process group.
    signal(SIGINT, SIG_IGN);
    // A write to an engine that has already exited then fails with an error instead of killing the
    // tap before it has saved its log.
    signal(SIGPIPE, SIG_IGN);
    // The log is collected in memory and saved after the loop, so no file access slows the relay
    // during play.
    std::string log;
    LineSplitter fromController, fromTheEngine;
    pollfd fds[2] = {{0, POLLIN, 0}, {fromEngine[0], POLLIN, 0}};
    char buffer[8192];
    bool inputOpen = true;
    while (true) {
        // A failed poll, for instance one interrupted by a signal, is simply tried again.
        if (poll(fds, 2, -1) < 0) continue;
        if (inputOpen && fds[0].revents) {
            ssize_t n = read(0, buffer, sizeof buffer);
            // Stamped right after the read and before the bytes are passed on. Moves that arrive
            // in one read share the stamp.
            long long at = NowNs();
            if (n <= 0) {
                inputOpen = false;
                // poll skips negative descriptors, so the closed input no longer wakes the loop.
                // The engine gets end of file through the close below, and the loop goes on until
                // its output ends as well.
                fds[0].fd = -1;
                close(toEngine[1]);
            } else {
                (void)!write(toEngine[1], buffer, static_cast<size_t>(n));
                // Lines are examined only after the bytes have been forwarded, so the parsing does
                // not delay this chunk.
                fromController.Feed(buffer, static_cast<size_t>(n), [&](const std::string& line) {
                    if (IsMoveLine(line)) log += "in " + std::to_string(at) + " " + line + "\n";
                });
            }
        }
        if (fds[1].revents) {
            ssize_t n = read(fromEngine[0], buffer, sizeof buffer);
            // The end of the engine's output is the only way out of the loop; the end of the
            // controller's input is not enough, because the engine may still have something to
            // say.
            if (n <= 0) break;
            long long at = NowNs();
            (void)!write(1, buffer, static_cast<size_t>(n));
            fromTheEngine.Feed(buffer, static_cast<size_t>(n), [&](const std::string& line) {
                if (IsEngineMove(line)) log += "out " + std::to_string(at) + " " + line + "\n";
            });
        }
    }
    // Play takes the existence of this file as the sign that the tap is through.
    std::ofstream(args[0]) << log;
    waitpid(engine, nullptr, 0);
    return 0;
}

// ---- latency from the taps' logs ----

struct TapEvent {
    // True for a move the tap's engine handed out, false for one it received.
    bool out;
    long long at;
};

// Reads lines such as "out 123456 move e2e4". Only direction and time are kept; the move text is
// read to get past it. A missing log gives an empty list.
std::vector<TapEvent> ReadTapLog(const std::string& path) {
    std::vector<TapEvent> events;
    std::ifstream in(path);
    std::string kind;
    long long at;
    std::string rest;
    while (in >> kind >> at && std::getline(in, rest)) events.push_back({kind == "out", at});
    return events;
}

// Each move handed out by one tap is matched with the next move the other tap receives, unless
// the other engine moved first: then the move never reached it (the game had ended).
void MatchLatencies(const std::vector<TapEvent>& from, const std::vector<TapEvent>& to,
                    std::vector<double>& latenciesUs) {
    // Both logs are in time order, so j only moves forward and one pass over each list is enough.
    size_t j = 0;
    for (const TapEvent& e : from) {
        if (!e.out) continue;
        while (j < to.size() && to[j].at < e.at) ++j;
        if (j == to.size()) return;
        // The partner's own move stays unconsumed: j is not advanced, and the next event of from
        // is compared with it again.
        if (to[j].out) continue;
        // Nanoseconds to microseconds: out at 1000 and in at 251000 give 250.
        latenciesUs.push_back((to[j].at - e.at) / 1000.0);
        // Uses up the received move, so it cannot be matched with a second one.
        ++j;
    }
}

// One player's totals: the CPU time of its process, the moves handed out by both engines, and the
// latencies in both directions.
struct Figures {
    double cpuMs = 0;
    int moves = 0;
    std::vector<double> latenciesUs;
};

// Matches the logs both ways, since each engine hands moves to the other. The move count includes
// moves that were never received, such as the last of a game, so it can be larger than the number
// of latencies.
void AddLatencies(const std::string& directory, Figures& figures) {
    auto a = ReadTapLog(directory + "/first.tap"), b = ReadTapLog(directory + "/second.tap");
    MatchLatencies(a, b, figures.latenciesUs);
    MatchLatencies(b, a, figures.latenciesUs);
    for (const TapEvent& e : a) figures.moves += e.out;
    for (const TapEvent& e : b) figures.moves += e.out;
}

// ---- Pavlor ----

struct MatchPlan {
    int games = 2;
    std::string timeControl = "0:10";
    std::string first = "phalanx";
    std::string second = "polyglot -noini -ec stockfish";
    std::string self;  // this program, for the taps
};

// The program and log paths are quoted because they may contain spaces. The engine command is left
// unquoted so that it is split into words: "polyglot -noini -ec stockfish" reaches the tap as four
// arguments.
std::string TapCommand(const MatchPlan& plan, const std::string& log, const std::string& engine) {
    return QuoteArgument(plan.self) + " tap " + QuoteArgument(log) + " " + engine;
}

class MeasuredFrontEnd : public HeadlessFrontEnd {
  public:
    MeasuredFrontEnd(std::FILE* out, std::FILE* err, int fd)
        : HeadlessFrontEnd(out, err), resultFd(fd) {}
    // Reports the CPU time through the result pipe before the base class carries on with ending
    // the program, so the figure is already in the pipe whatever happens next.
    void EndProgram(int status) override {
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        std::string text = std::to_string(CpuMsOf(usage)) + "\n";
        (void)!write(resultFd, text.data(), text.size());
        HeadlessFrontEnd::EndProgram(status);
    }

  private:
    int resultFd;
};

// Runs in the child forked by Play and never returns into the parent's code. The CPU figure goes
// out through MeasuredFrontEnd::EndProgram, so the program has to end that way for the run to
// count.
[[noreturn]] void PlayWithPavlor(const MatchPlan& plan, const std::string& dir, int resultFd) {
    // Standard input becomes /dev/null, so nothing typed at the terminal can reach the match.
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    std::FILE* out = std::fopen((dir + "/pavlor.out").c_str(), "w");
    std::FILE* err = std::fopen((dir + "/pavlor.err").c_str(), "w");
    MeasuredFrontEnd frontEnd(out, err, resultFd);
    InstallFrontEnd(&frontEnd);
    IgnoreBrokenPipeSignal();
    std::string games = std::to_string(plan.games), saved = dir + "/pavlor.pgn";
    // The array points into games, saved and plan, which all live until the process ends. The zero
    // increment matches the one the minimal driver sends in its "level" command, so both players
    // play under the same clock.
    std::vector<const char*> args{
        "pavlor-cli", "-mm",   "-mg",           games.c_str(), "-tc",  plan.timeControl.c_str(),
        "-inc",       "0",     "-autoCallFlag", "true",        "-sgf", saved.c_str(),
        "-fcp",       "first", "-scp",          "second"};
    InitialiseSettings(static_cast<int>(args.size()), args.data());
    // Set after InitialiseSettings, so the tap commands replace the placeholders "first" and
    // "second" given in the arguments above.
    appSettings.firstChessProgram = TapCommand(plan, dir + "/first.tap", plan.first);
    appSettings.secondChessProgram = TapCommand(plan, dir + "/second.tap", plan.second);
    // The tap commands belong to this run only and should not end up in saved settings.
    appSettings.saveSettingsOnExit = false;
    StartupPhase1();
    StartupPhase2();
    StartConsoleReader(frontEnd);
    std::_Exit(frontEnd.Run());
}

// ---- the minimal driver ----

struct DriverEngine {
    pid_t pid = -1;
    // Named from the engine's side: the driver writes to in and reads from out.
    int in = -1, out = -1;
    LineSplitter lines;
    std::string colour;  // "white\n" or "black\n"
    long timeLeftMs = 0;
};

void Write(DriverEngine& e, const std::string& text) {
    (void)!write(e.in, text.data(), text.size());
}

// Starts the tap and engine on two pipes and sends the greeting at once. The answers are not read
// here but later, in PumpDriver.
bool StartDriverEngine(DriverEngine& e, const std::string& command) {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return false;
    // Without this the engine started second would inherit the first one's input pipe, and closing
    // that pipe in the driver would not give the first tap its end of file.
    fcntl(to[1], F_SETFD, FD_CLOEXEC);
    fcntl(from[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> argv;
    SplitCommandLine(command, argv);
    e.pid = Spawn(argv, to[0], from[1]);
    close(to[0]);
    close(from[1]);
    e.in = to[1];
    e.out = from[0];
    Write(e, "vexil\nprotover 2\n");
    return e.pid > 0;
}

// Never sends less than 1: 10000 ms become 1000, while 5 ms or an overrun clock become 1.
std::string Centiseconds(long ms) {
    return std::to_string(std::max(ms / 10, 1L));
}

// State of one game. engines[0] plays white, so toMove starts at 0. The driver knows no chess
// rules: over is set by a result line, a used-up clock or the ply limit.
struct DriverGame {
    DriverEngine* engines[2];
    int toMove = 0;  // index of the engine on move
    int plies = 0;
    bool firstMove = true;
    bool over = false;
    long long turnStarted = 0;
};

// Accepts every name=value word. "feature ping=1 done=1" is answered with "accepted ping" and
// "accepted done" and sets done, while "done=0" is accepted without setting it.
void AnswerFeatures(DriverEngine& e, const std::string& line, bool& done) {
    std::istringstream words(line.substr(8));
    std::string word;
    while (words >> word) {
        size_t eq = word.find('=');
        // Quoted values may contain spaces; their later words usually have no '=' and are skipped.
        if (eq == std::string::npos) continue;
        std::string name = word.substr(0, eq);
        if (name == "done" && word.substr(eq + 1) == "1") done = true;
        Write(e, "accepted " + name + "\n");
    }
}

bool IsResultLine(const std::string& line) {
    for (const char* start : {"1-0", "0-1", "1/2", "resign", "White", "Black", "checkmate"})
        if (line.rfind(start, 0) == 0) return true;
    return line.find("game is a draw") != std::string::npos;
}

// Charges the time since turnStarted to the mover, then passes the move on with both clocks and
// gives the turn to the partner.
void RelayMove(DriverGame& game, int from, const std::string& move) {
    DriverEngine& mover = *game.engines[from];
    DriverEngine& partner = *game.engines[1 - from];
    mover.timeLeftMs -= (NowNs() - game.turnStarted) / 1000000;
    game.turnStarted = NowNs();
    // The mover has run out of time: the game ends and the move is not forwarded, so the partner's
    // tap logs no "in" for it.
    if (mover.timeLeftMs <= 0) {
        game.over = true;
        return;
    }
    // "time" is the receiving engine's own clock and "otim" its opponent's. They precede the move
    // so that the engine knows them when it starts to think.
    std::string text = "time " + Centiseconds(partner.timeLeftMs) + "\notim " +
                       Centiseconds(mover.timeLeftMs) + "\n" + move + "\n";
    // Black was put in force mode at the start of the game and would only record moves; its colour
    // and "go" set it playing. Later moves need no "go".
    if (game.firstMove) text += partner.colour + "go\n";
    game.firstMove = false;
    Write(partner, text);
    game.toMove = 1 - from;
    // A limit of 300 moves a side ends games that the engines do not finish themselves. The last
    // move has still been sent.
    if (++game.plies >= 600) game.over = true;
}

// A move counts only from the engine on turn and while the game is running, so late or repeated
// moves change nothing. A line may answer features and still be tested as a result.
void HandleDriverLine(DriverGame& game, int from, const std::string& line, bool& done) {
    if (line.rfind("feature ", 0) == 0) AnswerFeatures(*game.engines[from], line, done);
    if (line.rfind("move ", 0) == 0 && from == game.toMove && !game.over)
        RelayMove(game, from, line.substr(5));
    else if (IsResultLine(line))
        game.over = true;
}

// Reads both engines until the game is over (or, when waitingFeatures, until both said done).
void PumpDriver(DriverGame& game, int timeoutMs, bool waitingFeatures) {
    bool done[2] = {false, false};
    // The long long factor matters: the default 70000 ms are 7e10 ns, more than an int holds.
    long long deadline = NowNs() + timeoutMs * 1000000LL;
    char buffer[8192];
    while (NowNs() < deadline) {
        // Tested before each poll, so lines handled in the previous pass end the wait at once.
        if (waitingFeatures ? (done[0] && done[1]) : game.over) return;
        pollfd fds[2] = {{game.engines[0]->out, POLLIN, 0}, {game.engines[1]->out, POLLIN, 0}};
        if (poll(fds, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            // Either engine closing its output ends the pumping, even with the game undecided.
            if (n <= 0) return;
            game.engines[i]->lines.Feed(buffer, static_cast<size_t>(n), [&](const std::string& l) {
                HandleDriverLine(game, i, l, done[i]);
            });
        }
        if (!waitingFeatures &&
            game.engines[game.toMove]->timeLeftMs < (NowNs() - game.turnStarted) / 1000000)
            game.over = true;
    }
}

// "0:10" gives 10000 ms. A lone number means minutes, so "5" gives 300000. Text without a leading
// number gives 0.
long BaseTimeMs(const std::string& timeControl) {
    int minutes = 0, seconds = 0;
    int fields = std::sscanf(timeControl.c_str(), "%d:%d", &minutes, &seconds);
    return minutes * 60000L + (fields == 2 ? seconds * 1000L : 0);
}

// Whole minutes are sent without seconds: "5" becomes "level 0 5 0", and "0:10" becomes "level 0
// 0:10 0". The last field is the increment.
std::string LevelCommand(const std::string& timeControl) {
    long ms = BaseTimeMs(timeControl);
    char text[64];
    if (ms / 1000 % 60)
        std::snprintf(text, sizeof text, "level 0 %ld:%02ld 0\n", ms / 60000, ms / 1000 % 60);
    else
        std::snprintf(text, sizeof text, "level 0 %ld 0\n", ms / 60000);
    return text;
}

// Plays one game with engines that are already running. Everything carried over from the game
// before is reset here: colours, clocks and, through "new", the engines' own state.
void PlayDriverGame(DriverEngine* white, DriverEngine* black, const std::string& timeControl) {
    DriverGame game{{white, black}};
    white->colour = "white\n";
    black->colour = "black\n";
    for (DriverEngine* e : {white, black}) {
        e->timeLeftMs = BaseTimeMs(timeControl);
        Write(*e, "new\nrandom\n" + LevelCommand(timeControl) + "hard\n");
    }
    // Keeps black from moving by itself until RelayMove brings it white's first move.
    Write(*black, "force\n");
    Write(*white, "computer\n");
    Write(*black, "computer\n");
    std::string t = Centiseconds(white->timeLeftMs);
    Write(*white, "black\ntime " + t + "\notim " + t + "\nwhite\ngo\n");
    // White's clock starts once "go" has been written.
    game.turnStarted = NowNs();
    // A last resort against engines that hang: four times the base time plus 30 seconds, so 70
    // seconds at 0:10.
    PumpDriver(game, static_cast<int>(4 * BaseTimeMs(timeControl) + 30000), false);
    // Stops both engines before the next game. The driver does not work out who won, so the result
    // is always "*".
    for (DriverEngine* e : {white, black}) Write(*e, "result * {}\nforce\n");
}

[[noreturn]] void PlayWithDriver(const MatchPlan& plan, const std::string& dir, int resultFd) {
    signal(SIGPIPE, SIG_IGN);
    DriverEngine first, second;
    StartDriverEngine(first, TapCommand(plan, dir + "/first.tap", plan.first));
    StartDriverEngine(second, TapCommand(plan, dir + "/second.tap", plan.second));
    // A dummy game that lets PumpDriver read the feature lines. An engine that never sends
    // "done=1" costs the full two seconds, after which play starts regardless.
    DriverGame startup{{&first, &second}};
    PumpDriver(startup, 2000, true);
    for (int game = 0; game < plan.games; ++game) {
        // Colours alternate; the first engine has white in games 0, 2 and so on.
        if (game % 2 == 0)
            PlayDriverGame(&first, &second, plan.timeControl);
        else
            PlayDriverGame(&second, &first, plan.timeControl);
    }
    for (DriverEngine* e : {&first, &second}) {
        Write(*e, "quit\n");
        // Closing the pipe gives the tap end of file, which it passes on to its engine, so an
        // engine that ignores "quit" still sees its input end.
        close(e->in);
    }
    // A tap saves its log before it exits, so both logs are complete once these waits return.
    for (DriverEngine* e : {&first, &second}) waitpid(e->pid, nullptr, 0);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::string text = std::to_string(CpuMsOf(usage)) + "\n";
    (void)!write(resultFd, text.data(), text.size());
    std::_Exit(0);
}

// ---- running both and reporting ----

using Player = void (*)(const MatchPlan&, const std::string&, int);

// Runs one player in a forked child, so that its CPU time is counted apart from this process and
// from the other player. The player must not return, or the child would go on with the parent's
// code below. False means no CPU figure or no moves.
bool Play(Player player, const MatchPlan& plan, const std::string& dir, Figures& figures) {
    std::filesystem::create_directories(dir);
    int result[2];
    if (pipe(result) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(result[0]);
        player(plan, dir, result[1]);
    }
    // If the parent kept its write end, the read loop below would never see end of file.
    close(result[1]);
    std::string text;
    char buffer[128];
    for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(result[0]);
    waitpid(pid, nullptr, 0);
    // The taps write their logs once their engines are gone.
    for (int i = 0; i < 100 && !(std::filesystem::exists(dir + "/first.tap") &&
                                 std::filesystem::exists(dir + "/second.tap"));
         ++i)
        usleep(50000);
    // The player ended without reporting its CPU time.
    if (text.empty()) return false;
    figures.cpuMs = std::atof(text.c_str());
    AddLatencies(dir, figures);
    return figures.moves > 0;
}

// Picks the nearest element without interpolation. For four values and p 0.5 the index is 0.5 * 3
// + 0.5 = 2, the third smallest; p 1.0 gives the maximum. An empty list gives 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

void Report(const char* name, const Figures& f) {
    std::printf(
        "%-8s moves %5d  cpu %8.1f ms  cpu/move %7.1f us  latency us: median %7.1f  p95 %7.1f  max "
        "%8.1f\n",
        name, f.moves, f.cpuMs, f.moves ? f.cpuMs * 1000 / f.moves : 0.0,
        Percentile(f.latenciesUs, 0.5), Percentile(f.latenciesUs, 0.95),
        Percentile(f.latenciesUs, 1.0));
}

int RunMatchBench(const std::vector<std::string>& args) {
    MatchPlan plan;
    if (args.size() > 0) plan.games = std::max(1, std::atoi(args[0].c_str()));
    if (args.size() > 1) plan.timeControl = args[1];
    if (args.size() > 2) plan.first = args[2];
    if (args.size() > 3) plan.second = args[3];
    // The taps are this same program, so its real path is needed whatever name or directory it was
    // started from.
    plan.self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Added at the end, so an engine found earlier on the path wins. It is set before the forks,
    // so both players and their taps inherit it.
    std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "") + ":/usr/games";
    setenv("PATH", path.c_str(), 1);
    std::string root = (std::filesystem::temp_directory_path() / "pavlor-bench-match").string();
    // Logs left by an earlier run would satisfy Play's wait for the tap files at once and be read
    // as the new ones.
    std::filesystem::remove_all(root);
    Figures pavlor, driver;
    // The players run one after the other, so they do not compete for the processor. If the first
    // fails, the second is not started.
    if (!Play(PlayWithPavlor, plan, root + "/pavlor", pavlor) ||
        !Play(PlayWithDriver, plan, root + "/driver", driver)) {
        std::fprintf(stderr, "match: a run failed; see %s\n", root.c_str());
        return 1;
    }
    Report("pavlor", pavlor);
    Report("driver", driver);
    double own = pavlor.moves ? pavlor.cpuMs * 1000 / pavlor.moves : 0;
    double relay = driver.moves ? driver.cpuMs * 1000 / driver.moves : 0;
    std::printf("cpu/move ratio pavlor/driver %.2f, added %.1f us per move\n",
                relay > 0 ? own / relay : 0, own - relay);
    std::printf("median latency ratio pavlor/driver %.2f, added %.1f us\n",
                Percentile(driver.latenciesUs, 0.5) > 0
                    ? Percentile(pavlor.latenciesUs, 0.5) / Percentile(driver.latenciesUs, 0.5)
                    : 0,
                Percentile(pavlor.latenciesUs, 0.5) - Percentile(driver.latenciesUs, 0.5));
    return 0;
}

const RegisterSubcommand matchCommand("match", "[GAMES [TIMECONTROL [FIRST [SECOND]]]]",
                                      RunMatchBench);
// Registered as a subcommand because TapCommand starts this program again as "tap LOG COMMAND...".
const RegisterSubcommand tapCommand("tap", "LOG COMMAND... (an engine relay that timestamps moves)",
                                    RunTap);

}  // namespace
}  // namespace pavlor::bench
