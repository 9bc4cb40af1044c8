// pavlor-cli: the back end with the headless front end.
#include <cstring>
#include <vector>

#include "comms/peer_link.h"
#include "controller/startup.h"
#include "frontend/debug_log.h"
#include "frontend/headless/console_input.h"
#include "frontend/headless/exit_signals.h"
#include "frontend/headless/headless_front_end.h"
#include "frontend/headless/ics_console.h"
#include "frontend/services.h"
#include "settings/app_settings.h"
#include "settings/startup_settings.h"

namespace {
// "-board" belongs to this program alone, so it is taken out before the options are parsed.
bool TakeBoardOption(std::vector<const char*>& args) {
    bool found = false;
    // Starts after the program name, so args must hold at least that one entry.
    for (auto it = args.begin() + 1; it != args.end();) {
        if (std::strcmp(*it, "-board") == 0 || std::strcmp(*it, "/board") == 0) {
            found = true;
            // erase returns the element after the removed one, so only the other branch advances;
            // two "-board" in a row are both removed.
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}
}  // namespace

int main(int argc, char** argv) {
    using namespace pavlor;
    std::vector<const char*> args(argv, argv + argc);
    // Lives in main because the signal watcher and the console reader are handed references to it.
    IcsConsoleFrontEnd frontEnd;
    InstallFrontEnd(&frontEnd);
    frontEnd.showBoard = TakeBoardOption(args);
    IgnoreBrokenPipeSignal();
    StartExitSignalWatcher(frontEnd);
    // Takes the count from args and not argc, which is too large once "-board" has been removed.
    InitialiseSettings(static_cast<int>(args.size()), args.data());
    OpenDebugLog();
    StartupPhase1();
    StartupPhase2();
    // Tested only after the settings are initialised, since the mode picks which reader starts.
    if (appSettings.internetChessServerMode)
        StartIcsConsoleReader(frontEnd);
    else
        StartConsoleReader(frontEnd);
    // The status is kept so that the channels can be closed before it is returned.
    int status = frontEnd.Run();
    CloseChannelsForExit();
    return status;
}
