/*
 * Checks the remote shell client against a small service on the loopback address, covering the
 * request, both connections, signal bytes and failures. The service runs on its own thread because
 * the client blocks in ConnectRemoteShell while the service must accept, read the request and
 * connect back. Tests join that thread before they touch its handles or fields, so no lock is
 * needed. The port and the accept timeout live in a shared state that a service sets when built
 * and resets when destroyed.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "comms/comms_fixture.h"
#include "frontend/services.h"

namespace pavlor::test {
namespace {

int Port(const sockaddr_in& address) {
    return ntohs(address.sin_port);
}

// A shell service on 127.0.0.1: takes one connection, reads the four request fields and, as
// told, connects back to the port it was given.
struct FakeShellService {
    enum Behaviour { ConnectBack, HangUp, StaySilent };

    int listener = NoHandle, main = NoHandle, aux = NoHandle;
    int servicePort = 0, clientPort = 0;
    std::vector<std::string> fields;
    std::thread thread;

    FakeShellService() {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is left at 0, so the system picks a free one, which getsockname then reads
        // back.
        bind(listener, reinterpret_cast<sockaddr*>(&address), length);
        listen(listener, 1);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        servicePort = Port(address);
        // Points the client at this service. A service built later in a test replaces the port of
        // the fixture's own one.
        remoteShellService().servicePort = servicePort;
    }
    ~FakeShellService() {
        // Serve uses the handles, so its thread must have finished before they are closed.
        if (thread.joinable()) thread.join();
        for (int handle : {listener, main, aux})
            if (handle >= 0) close(handle);
        // Resets the whole state, including a timeout that a test has set.
        remoteShellService() = RemoteShellState{};
    }

    void Start(Behaviour behaviour) {
        thread = std::thread([this, behaviour] { Serve(behaviour); });
    }

    void Serve(Behaviour behaviour) {
        sockaddr_in peer = {};
        socklen_t length = sizeof peer;
        main = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        clientPort = Port(peer);
        ReadFields();
        if (behaviour == HangUp) {
            close(main);
            main = NoHandle;
        }
        // StaySilent returns here with the main connection still open, while HangUp has just
        // closed it. A request cut short also ends here, before fields[0] is read.
        if (behaviour != ConnectBack || fields.size() != 4) return;
        aux = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The first field is the port on which the client waits. The address is the one it
        // connected from, with just the port replaced.
        peer.sin_port = htons(static_cast<uint16_t>(std::stoi(fields[0])));
        connect(aux, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    }

    void ReadFields() {
        std::string field;
        char c;
        // Reads single bytes so that nothing after the fourth zero byte is taken from the stream.
        // A closed connection ends the loop with fewer fields.
        while (fields.size() < 4 && recv(main, &c, 1, 0) == 1) {
            if (c != '\0') {
                field += c;
                continue;
            }
            fields.push_back(field);
            field.clear();
        }
    }

    // Gives an empty string for a closed connection as well as for an error, which the kill test
    // uses to see that the client has hung up.
    static std::string ReadSome(int handle) {
        char buffer[64];
        ssize_t count = recv(handle, buffer, sizeof buffer, 0);
        return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : "";
    }
};

class RemoteShellTest : public CommsTest {
  protected:
    Received received;
    FakeShellService service;

    PeerLink* Connect(const std::string& remoteUser) {
        service.Start(FakeShellService::ConnectBack);
        PeerLink* link = nullptr;
        EXPECT_EQ(ConnectRemoteShell("127.0.0.1", remoteUser, "gnuchess -x", link), 0);
        // After the join the test may use service.main and service.aux without racing the service
        // thread.
        service.thread.join();
        if (link) links.push_back(link);
        return link;
    }
};

TEST_F(RemoteShellTest, SendsTheRequestFromReservedPorts) {
    for (std::string user : {"", "alice"}) {
        FakeShellService fresh;
        PeerLink* link = nullptr;
        fresh.Start(FakeShellService::ConnectBack);
        ASSERT_EQ(ConnectRemoteShell("127.0.0.1", user, "gnuchess -x", link), 0) << user;
        fresh.thread.join();
        links.push_back(link);
        EXPECT_EQ(link->channelKind, ProcRemoteShell);
        ASSERT_EQ(fresh.fields.size(), 4u) << user;
        std::string local = LocalUserName();
        EXPECT_EQ(fresh.fields[1], local);
        EXPECT_EQ(fresh.fields[2], user.empty() ? local : user) << "the local name stands in";
        EXPECT_EQ(fresh.fields[3], "gnuchess -x");
        int auxPort = std::stoi(fresh.fields[0]);
        EXPECT_GT(auxPort, 0);
        // Ports below 1024 are normally open to privileged processes alone, so the test needs that
        // right to run.
        EXPECT_LT(auxPort, 1024);
        EXPECT_GT(fresh.clientPort, 0);
        EXPECT_LT(fresh.clientPort, 1024);
    }
}

TEST_F(RemoteShellTest, BothConnectionsReachTheConsumer) {
    PeerLink* link = Connect("");
    ASSERT_NE(link, nullptr);
    InputWatch* source = WatchInput(link, true, Collect, &received);
    ASSERT_NE(source->paired, nullptr);
    // The second source points to itself, which tells it apart from the main one.
    EXPECT_EQ(source->paired->paired, source->paired);
    send(service.main, "\0feature done=1\n", 16, 0);
    ASSERT_TRUE(WaitForLines(received, 1));
    // The leading zero byte from the service is passed on and not stripped. The length of 16 is
    // given because a plain C string would end at that byte.
    EXPECT_EQ(received.data[0], std::string("\0feature done=1\n", 16)) << "the answer is data";
    send(service.aux, "warning\n", 8, 0);
    ASSERT_TRUE(WaitForLines(received, 2));
    EXPECT_EQ(received.data[1], "warning\n");
    EXPECT_EQ(received.sources[1], source->paired);
    Write(link, "new\n");
    EXPECT_EQ(FakeShellService::ReadSome(service.main), "new\n");
}

TEST_F(RemoteShellTest, ErrorConnectionClosingIsSilent) {
    PeerLink* link = Connect("");
    ASSERT_NE(link, nullptr);
    WatchInput(link, true, Collect, &received);
    close(service.aux);
    service.aux = NoHandle;
    // The line is sent after the close to show that the main connection still works; the closed
    // second connection must not reach the handler as an end or an error.
    send(service.main, "still here\n", 11, 0);
    ASSERT_TRUE(WaitForLines(received, 1));
    EXPECT_EQ(received.data[0], "still here\n");
    EXPECT_FALSE(received.Ended());
}

TEST_F(RemoteShellTest, InterruptAndKillSendTheirSignalBytes) {
    for (bool sendSignal : {true, false}) {
        FakeShellService fresh;
        fresh.Start(FakeShellService::ConnectBack);
        PeerLink* link = nullptr;
        ASSERT_EQ(ConnectRemoteShell("127.0.0.1", "", "engine", link), 0);
        fresh.thread.join();
        InterruptChild(link);
        // The signal goes as one byte on the second connection: 2 is SIGINT, and the 0x0f expected
        // below is 15, SIGTERM.
        EXPECT_EQ(FakeShellService::ReadSome(fresh.aux), "\x02") << "and the link stays open";
        Write(link, "?\n");
        EXPECT_EQ(FakeShellService::ReadSome(fresh.main), "?\n");
        KillChildProcess(link, sendSignal);
        // Without the signal flag nothing is sent before the close, so the read finds the end of
        // the connection.
        EXPECT_EQ(FakeShellService::ReadSome(fresh.aux), sendSignal ? "\x0f" : "");
        EXPECT_EQ(FakeShellService::ReadSome(fresh.main), "");
    }
}

TEST_F(RemoteShellTest, ServiceThatDoesNotConnectBackFails) {
    remoteShellService().acceptTimeoutMs = 200;
    struct Case {
        FakeShellService::Behaviour behaviour;
        int error;
    };
    // A closed main connection is reported as ECONNRESET. One that stays open without connecting
    // back runs into the 200 ms limit and gives ETIMEDOUT.
    for (const Case& c : {Case{FakeShellService::HangUp, ECONNRESET},
                          Case{FakeShellService::StaySilent, ETIMEDOUT}}) {
        FakeShellService fresh;
        // Set again in each round, because the previous round's service reset the shared state
        // when it was destroyed.
        remoteShellService().acceptTimeoutMs = 200;
        fresh.Start(c.behaviour);
        PeerLink* link = nullptr;
        EXPECT_EQ(ConnectRemoteShell("127.0.0.1", "", "engine", link), c.error);
        EXPECT_EQ(link, nullptr);
    }
}

TEST_F(RemoteShellTest, NoServiceIsRefused) {
    int port = service.servicePort;
    close(service.listener);
    // Keeps the destructor from closing the same number again. The port number still points to
    // where the service was, but nobody listens there now.
    service.listener = NoHandle;
    remoteShellService().servicePort = port;
    PeerLink* link = nullptr;
    EXPECT_EQ(ConnectRemoteShell("127.0.0.1", "", "engine", link), ECONNREFUSED);
    EXPECT_EQ(link, nullptr);
}

}  // namespace
}  // namespace pavlor::test
