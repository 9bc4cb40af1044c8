#include "ics/logon_script.h"

#include <cstdio>
#include <string>

#include "ics/connection.h"
#include "ics/ics_state.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
constexpr int LogonLineSize = 512;

std::string ScriptPath() {
    const std::string& name = appSettings.internetChessServerLogonScript;
    if (programDirectory.empty()) return name;
    return programDirectory + "/" + name;
}
}  // namespace

void SendLogonScript() {
    if (ics.logonScriptSent) return;
    ics.logonScriptSent = true;
    if (appSettings.internetChessServerLogonScript.empty()) return;
    std::FILE* file = std::fopen(ScriptPath().c_str(), "r");
    if (!file) return;
    char line[LogonLineSize];
    // A logon script usually holds a password: its lines stay out of the debug log.
    HiddenFromDebugLog hidden;
    while (std::fgets(line, sizeof line, file)) SendToIcsPaced(line, 0);
    std::fclose(file);
}

}  // namespace pavlor
