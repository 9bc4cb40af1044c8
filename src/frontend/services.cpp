// Forwarding of the front-end services to the installed front end.
// (Minimal first version: the shared logic is completed by the front-end work.)
#include "frontend/services.h"

#include <cstdlib>

namespace pavlor {

namespace {
FrontEnd silentFrontEnd;
FrontEnd* installed = &silentFrontEnd;
std::string messageLine;
bool moveErrorShown = false;
}  // namespace

void FrontEnd::EndProgram(int status) { std::exit(status); }

void InstallFrontEnd(FrontEnd* frontEnd) { installed = frontEnd ? frontEnd : &silentFrontEnd; }
FrontEnd& TheFrontEnd() { return *installed; }

void ShowMessage(std::string_view text, std::string_view extra) {
    moveErrorShown = false;
    messageLine.assign(text.substr(0, 255));
    if (!extra.empty() && messageLine.size() + 2 <= 255) {
        if (!messageLine.empty()) messageLine += "  ";
        messageLine.append(extra.substr(0, 255 - messageLine.size()));
    }
    if (!installed->IsMinimised()) installed->DrawMessageLine(messageLine);
}

const std::string& MessageLineText() { return messageLine; }
bool MoveErrorShown() { return moveErrorShown; }
void ClearMoveError() { moveErrorShown = false; }

void ShowError(std::string_view message, int errorCode) {
    std::string text(message);
    if (errorCode != 0) text += ":\nError code " + std::to_string(errorCode);
    installed->Beep();
    installed->ShowErrorBox(text);
}

void ShowFatalError(std::string_view message, int errorCode, int exitStatus) {
    std::string text(message);
    if (errorCode != 0) text += ":\nError code " + std::to_string(errorCode);
    installed->ShowFatalBox(exitStatus ? "Fatal Error" : "Exiting", text, exitStatus != 0);
    installed->EndProgram(exitStatus);
}

void ShowInformation(std::string_view message) { installed->ShowInformationBox(message); }

void FatalArgumentError(std::string_view message, std::string_view argument) {
    std::string text(message);
    text += ' ';
    text += argument;
    ShowFatalError(text, 0, 2);
}

}  // namespace pavlor
