// Starts the chess-server double (tests/peers/ics_server.cpp) on a script and reads its port.
#pragma once

#include <sys/types.h>

#include <string>

namespace pavlor::test {

class IcsServerDouble {
  public:
    // Writes the script into directory (created if missing) and starts the server there; the
    // port is known once Start returns true.
    bool Start(const std::string& script, const std::string& directory);
    ~IcsServerDouble();
    IcsServerDouble() = default;
    IcsServerDouble(const IcsServerDouble&) = delete;
    IcsServerDouble& operator=(const IcsServerDouble&) = delete;

    int Port() const { return port; }
    std::string PortText() const { return std::to_string(port); }
    // Every byte the client has sent so far.
    std::string Received() const;
    // Waits (at most seconds) until the client has sent text; true when it has.
    bool WaitForReceived(const std::string& text, int seconds = 10) const;
    // Waits (at most seconds) for the server to end; its exit status, or -1 when it was killed.
    int Wait(int seconds = 10);
    // What the server wrote on standard error (timeouts, script faults).
    std::string Errors() const;

  private:
    pid_t pid = -1;
    int port = 0;
    std::string recordPath, errorPath;
};

}  // namespace pavlor::test
