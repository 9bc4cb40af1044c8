/*
 * Opens the link to the chess server and writes to it. The settings choose one of five kinds of
 * connection, and the same settings tell WriteToIcs whether bytes go out unchanged or translated.
 * Writes pass through one logging function, whose hiding flag is held for a scope by
 * HiddenFromDebugLog. A short count signals failure, which the sending functions report as a fatal
 * error.
 */
#include "ics/connection.h"

#include <cstring>
#include <string>

#include "comms/comms.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/ics_state.h"
#include "settings/app_settings.h"

namespace pavlor {

PeerLink* icsConnection = nullptr;
InputWatch* icsInput = nullptr;

namespace {
constexpr int TranslationBufferSize = 8192;
constexpr unsigned char TelnetIac = 255;

// The remote shell runs the telnet program on the gateway, which in turn connects to the server;
// the user option is left out when no user is set.
std::string RemoteShellCommandLine() {
    const AppSettings& s = appSettings;
    std::string line = s.remoteShell;
    if (!s.remoteUser.empty()) line += " -l " + s.remoteUser;
    return line + " " + s.gateway + " " + s.telnetProgram + " " + s.internetChessServerHost + " " +
           s.internetChessServerPort;
}

// When set, the next writes are logged as "(hidden)" instead of their bytes.
bool hideDebugText = false;

void LogSent(const char* bytes, int count) {
    if (hideDebugText)
        DebugLogIcsSent("(hidden)", 8);
    else
        DebugLogIcsSent(bytes, count);
}

int WriteLogged(PeerLink* link, const char* bytes, int count, int& error) {
    LogSent(bytes, count);
    return WriteToProcess(link, bytes, count, error);
}

// Each LF becomes CR LF and each 255 is doubled, as the telnet protocol wants on a raw socket.
int WriteTranslated(PeerLink* link, const char* bytes, int count, int& error) {
    char buffer[TranslationBufferSize];
    int used = 0;
    // Sends what has gathered and empties the buffer. A partial write counts as a failure.
    auto flush = [&]() {
        int written = WriteLogged(link, buffer, used, error);
        bool complete = written == used;
        used = 0;
        return complete;
    };
    for (int i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') buffer[used++] = '\r';
        if (c == TelnetIac) buffer[used++] = static_cast<char>(TelnetIac);
        buffer[used++] = static_cast<char>(c);
        // One input byte can take two places, so the buffer is sent as soon as fewer than two are
        // free.
        if (TranslationBufferSize - used < 2 && !flush()) return -1;
    }
    if (used > 0 && !flush()) return -1;
    // The count of input bytes, not of the longer translated text, so that callers can compare it
    // with what they passed.
    return count;
}
}  // namespace

// Must agree with ConnectToIcs: its first four kinds of link are raw, and only the direct TCP
// connection at its end gets translation.
bool IcsLinkIsRaw() {
    const AppSettings& s = appSettings;
    return !s.internetChessServerCommPort.empty() || s.useTelnet || !s.gateway.empty();
}

int ConnectToIcs() {
    const AppSettings& s = appSettings;
    // The first setting that applies wins: serial port, gateway through a remote shell program,
    // gateway without one, telnet program, direct TCP. A remote shell without a gateway has no
    // effect.
    if (!s.internetChessServerCommPort.empty())
        return OpenSerialPort(s.internetChessServerCommPort, icsConnection);
    if (!s.gateway.empty() && !s.remoteShell.empty())
        return StartChildProcess(RemoteShellCommandLine(), "", icsConnection);
    if (!s.gateway.empty()) {
        std::string command =
            s.telnetProgram + " " + s.internetChessServerHost + " " + s.internetChessServerPort;
        return ConnectRemoteShell(s.gateway, s.remoteUser, command, icsConnection);
    }
    if (s.useTelnet)
        return StartTelnetProgram(s.internetChessServerHost, s.internetChessServerPort,
                                  icsConnection);
    return ConnectTcp(s.internetChessServerHost, s.internetChessServerPort, icsConnection);
}

int WriteToIcs(PeerLink* link, const char* bytes, int count, int& error) {
    error = 0;
    if (IcsLinkIsRaw() || !link) return WriteLogged(link, bytes, count, error);
    return WriteTranslated(link, bytes, count, error);
}

void IcsSend(const char* text) {
    if (!icsConnection || !text) return;
    int count = static_cast<int>(std::strlen(text));
    int error = 0;
    if (WriteToIcs(icsConnection, text, count, error) < count)
        ShowFatalError("Error writing to ICS", error, 1);
}

void SendToIcsPaced(const char* text, long delayMs) {
    if (!icsConnection || !text) return;
    int count = static_cast<int>(std::strlen(text));
    int error = 0;
    // Logged once as a whole, before the paced write begins.
    LogSent(text, count);
    if (WriteToProcessPaced(icsConnection, text, count, error, delayMs) < count)
        ShowFatalError("Error writing to ICS", error, 1);
}

// Scopes can nest: an inner one with hide false keeps the outer hiding, and each restores the
// value it found.
HiddenFromDebugLog::HiddenFromDebugLog(bool hide) : before(hideDebugText) {
    hideDebugText = before || hide;
}

HiddenFromDebugLog::~HiddenFromDebugLog() {
    hideDebugText = before;
}

void WriteTypedTextToIcs(const char* bytes, int count) {
    int error = 0;
    int written;
    {
        // Hides the text from the log when the server does the echoing or typed text is hidden.
        // The inner block ends the hiding before an error is shown.
        HiddenFromDebugLog hidden(ics.serverEchoes || TypedTextHidden());
        written = WriteToIcs(icsConnection, bytes, count, error);
    }
    if (written < count) ShowFatalError("Error writing to ICS", error, 1);
}

}  // namespace pavlor
