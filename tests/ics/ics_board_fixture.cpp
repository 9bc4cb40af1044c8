/*
 * Puts a client in ICS mode on one end of a local socket pair, so that a test can read at the
 * other end what the program sent. The test fixture resets the global state first, then changes
 * the settings and attaches the link. Helpers load fixture files and turn placements into
 * board-line text or squares.
 */
#include "ics_board_fixture.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "chess/fen.h"
#include "controller/game_record.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"

namespace pavlor::test {

ServerEnd::ServerEnd() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    // Lets the read loop in Sent stop when nothing is waiting, instead of blocking.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    link.channelKind = ProcSocket;
    link.socket = fds[0];
}

ServerEnd::~ServerEnd() {
    // Another link may have been attached since; only a pointer to this one would dangle.
    if (icsConnection == &link) icsConnection = nullptr;
    close(fds[0]);
    close(fds[1]);
}

void ServerEnd::Attach() {
    icsConnection = &link;
}

// Returns everything since the last Clear, not just what is new.
std::string ServerEnd::Sent() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[1], buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            if (buffer[i] != '\r') received += buffer[i];
    return received;
}

void ServerEnd::Clear() {
    // Drains the socket first, or bytes still waiting would turn up in the next Sent.
    Sent();
    received.clear();
}

std::string FixturePath(const std::string& name) {
    return std::string(PAVLOR_FIXTURES_DIR) + "/ics/" + name;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FixtureText(const std::string& name) {
    return FileText(FixturePath(name));
}

std::string BoardRows(const std::string& placement) {
    std::string rows;
    // For example, "pppp1ppp/8" becomes "pppp-ppp --------".
    for (char c : placement) {
        if (c == '/')
            rows += ' ';
        else if (c >= '1' && c <= '8')
            rows.append(static_cast<size_t>(c - '0'), '-');
        else
            rows += c;
    }
    return rows;
}

BoardSquares FromPlacement(const std::string& placement) {
    BoardSquares board{};
    bool blackToMove = false;
    ReadFen(board, blackToMove, (placement + " w - - 0 1").c_str());
    return board;
}

IcsClientTest::IcsClientTest() {
    ResetBackEndState();
    ResetIcsClient();
    appSettings.internetChessServerMode = true;
    appSettings.noChessProgram = true;
    server.Attach();
}

std::string IcsClientTest::San(int ply) const {
    return gameRecord.sanText[static_cast<size_t>(ply)].data();
}

std::string IcsClientTest::Coordinate(int ply) const {
    return gameRecord.moveText[static_cast<size_t>(ply)].data();
}

}  // namespace pavlor::test
