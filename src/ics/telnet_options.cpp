/*
 * Answers the server's telnet option requests and keeps the display of typed text in step with who
 * echoes it. HandleTelnetSequence takes a received sequence apart and passes WILL and WONT to
 * ServerWill and ServerWont, which reply through SendTelnetOption and keep the agreed state in
 * ics.serverEchoes. The server's offers of options other than echo are turned down, and so is each
 * DO. The check for ICS mode sits in the functions that request or refuse the echo, not in
 * SendTelnetOption.
 */
#include "ics/telnet_options.h"

#include <cstdlib>
#include <string>

#include "comms/peer_link.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
std::string CommandName(unsigned char command) {
    switch (command) {
        case TelnetWill:
            return "WILL";
        case TelnetWont:
            return "WONT";
        case TelnetDo:
            return "DO";
        case TelnetDont:
            return "DONT";
        case TelnetIac:
            return "IAC";
        default:
            return std::to_string(command);
    }
}

std::string OptionName(unsigned char option) {
    return option == TelnetEcho ? "ECHO" : std::to_string(option);
}

bool LocalEditingOnTelnetPort() {
    return appSettings.localLineEditing &&
           std::atoi(appSettings.internetChessServerPort.c_str()) == 23;
}

void ServerWill(unsigned char option) {
    if (option != TelnetEcho) {
        SendTelnetOption(TelnetDont, option);
        return;
    }
    // Once the echo is on, a repeated WILL gets no reply, so the two ends cannot go on confirming
    // each other forever.
    if (ics.serverEchoes) return;
    if (LocalEditingOnTelnetPort()) {
        SendTelnetOption(TelnetDont, TelnetEcho);
        return;
    }
    HideTypedText();
    SendTelnetOption(TelnetDo, TelnetEcho);
    ics.serverEchoes = true;
}

void ServerWont(unsigned char option) {
    if (option != TelnetEcho || !ics.serverEchoes) return;
    ShowTypedText();
    SendTelnetOption(TelnetDont, TelnetEcho);
    ics.serverEchoes = false;
}

void LogReceived(unsigned char command, unsigned char option, bool withOption) {
    DebugLog("\n<%s ", CommandName(command).c_str());
    if (withOption) DebugLog("%s ", OptionName(option).c_str());
}
}  // namespace

void SendTelnetOption(unsigned char command, unsigned char option) {
    if (!appSettings.internetChessServerCommPort.empty() || appSettings.useTelnet) return;
    if (!icsConnection) return;  // without a link the bytes would land in the window
    DebugLog(">%s %s ", CommandName(command).c_str(), OptionName(option).c_str());
    const char bytes[3] = {static_cast<char>(TelnetIac), static_cast<char>(command),
                           static_cast<char>(option)};
    int error = 0;
    // A short write counts as a failure too: after a sequence cut off early, the server would take
    // the next bytes sent as the rest of it.
    if (WriteToProcess(icsConnection, bytes, 3, error) < 3)
        ShowFatalError("Error writing to ICS", error, 1);
}

void RequestServerEcho() {
    if (appSettings.internetChessServerMode) SendTelnetOption(TelnetDo, TelnetEcho);
}

void RefuseServerEcho() {
    if (appSettings.internetChessServerMode) SendTelnetOption(TelnetDont, TelnetEcho);
}

// ics.serverEchoes is left alone here; it changes when the server's WILL or WONT comes in.
void LocalLineEditingChanged(bool on) {
    if (!appSettings.internetChessServerMode) return;
    if (on) {
        RefuseServerEcho();
        ShowTypedText();
    } else {
        RequestServerEcho();
        HideTypedText();
    }
}

int HandleTelnetSequence(const unsigned char* bytes) {
    unsigned char command = bytes[1], option = bytes[2];
    // The range 251 to 254 covers WILL, WONT, DO and DONT, which carry an option byte; a command
    // such as 241 has none and takes two bytes in all.
    bool negotiation = command >= TelnetWill && command <= TelnetDont;
    LogReceived(command, option, negotiation);
    switch (command) {
        case TelnetWill:
            ServerWill(option);
            break;
        case TelnetWont:
            ServerWont(option);
            break;
        case TelnetDo:
            SendTelnetOption(TelnetWont, option);
            break;
        case TelnetIac:
            // A doubled 255 is telnet's way to send the data byte 255, so one of the pair is taken
            // here and the other stays in the stream.
            return 1;
        default:
            break;
    }
    return negotiation ? 3 : 2;
}

}  // namespace pavlor
