// What the board-line, move-list and automatic-player tests share: the server's end of the
// link, the fixture files, boards from placements, and a client in ICS mode with no engine.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "chess/types.h"
#include "comms/peer_link.h"
#include "support/recording_front_end.h"

namespace pavlor::test {

constexpr const char* StartPlacement = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// The server's side of the link: everything the program sends, without the CR of each line end.
class ServerEnd {
  public:
    ServerEnd();
    ~ServerEnd();
    ServerEnd(const ServerEnd&) = delete;
    ServerEnd& operator=(const ServerEnd&) = delete;
    void Attach();
    std::string Sent();
    void Clear();

  private:
    int fds[2] = {-1, -1};
    PeerLink link;
    std::string received;
};

std::string FixturePath(const std::string& name);  // in the ics fixture folder
std::string FileText(const std::string& path);
std::string FixtureText(const std::string& name);

// The ranks of a placement as a board line writes them: rank 8 first, a space between ranks,
// '-' for each empty square.
std::string BoardRows(const std::string& placement);

// The board of a placement as in a FEN, rank 8 first.
BoardSquares FromPlacement(const std::string& placement);

// A clean program in ICS mode without an engine, its output going to server.
class IcsClientTest : public ::testing::Test {
  protected:
    IcsClientTest();
    std::string San(int ply) const;
    std::string Coordinate(int ply) const;

    RecordingFrontEnd frontEnd;
    ServerEnd server;
};

}  // namespace pavlor::test
