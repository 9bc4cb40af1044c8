/*
 * Runs the TCP code against real sockets on the loopback address, then checks the address parser
 * and the error tables without a network. In the connection tests a Listener gets a free port,
 * Connect opens a link to it, and Accept yields the server's end of the same connection. It all
 * runs in one thread, so the order matters: the connection must be made before Accept, which would
 * otherwise block. Incoming data reaches `received` only while the event loop runs, whereas the
 * server's end is read directly.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "comms/comms_fixture.h"

namespace pavlor::test {
namespace {

// A listening socket on the loopback address, on a port the system picks.
struct Listener {
    int handle = NoHandle;
    std::string port;

    // The port stays empty if bind or listen fails, because a constructor cannot return an error.
    // A test that cares checks `port` before connecting.
    explicit Listener(int family) {
        handle = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed storage leaves the port number at 0, which asks the system to choose a free one.
        // getsockname then reads back the choice, in network byte order.
        sockaddr_storage address = {};
        socklen_t length;
        if (family == AF_INET6) {
            auto& inet6 = reinterpret_cast<sockaddr_in6&>(address);
            inet6.sin6_family = AF_INET6;
            inet6.sin6_addr = in6addr_loopback;
            length = sizeof inet6;
        } else {
            auto& inet = reinterpret_cast<sockaddr_in&>(address);
            inet.sin_family = AF_INET;
            inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof inet;
        }
        // The backlog lets a connection complete before Accept is called, which these
        // single-threaded tests depend on.
        if (bind(handle, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(handle, 4) != 0)
            return;
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
        port = std::to_string(ntohs(family == AF_INET6
                                        ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                        : reinterpret_cast<sockaddr_in&>(address).sin_port));
    }
    ~Listener() { close(handle); }
    int Accept() const { return accept4(handle, nullptr, nullptr, SOCK_CLOEXEC); }
};

// An orderly close and a receive error both give an empty string. The call blocks until something
// arrives, so use it only when data or a close is on its way.
std::string ReceiveSome(int handle) {
    char buffer[256];
    ssize_t count = recv(handle, buffer, sizeof buffer, 0);
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : "";
}

// MSG_NOSIGNAL turns a vanished peer into a failed check instead of a SIGPIPE that would end the
// test program. A failed ASSERT leaves this helper only, not the calling test.
void Send(int handle, const std::string& text) {
    ASSERT_EQ(send(handle, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
}

class SocketTest : public CommsTest {
  protected:
    Received received;

    // A failure is reported here but does not stop the test, so callers must check for null before
    // using the link.
    PeerLink* Connect(const std::string& host, const std::string& port) {
        PeerLink* link = nullptr;
        int error = ConnectTcp(host, port, link);
        EXPECT_EQ(error, 0) << host << " " << port;
        if (link) links.push_back(link);
        return link;
    }
};

TEST_F(SocketTest, TalksToServerOverIpv4AndIpv6) {
    struct Case {
        int family;
        std::string host;
    };
    for (const Case& c :
         {Case{AF_INET, "127.0.0.1"}, Case{AF_INET, "localhost"}, Case{AF_INET6, "::1"}}) {
        // The collector is shared by the three cases, so text left from one would satisfy the wait
        // of the next.
        received = {};
        Listener server(c.family);
        ASSERT_FALSE(server.port.empty()) << c.host;
        PeerLink* link = Connect(c.host, server.port);
        ASSERT_NE(link, nullptr) << c.host;
        EXPECT_EQ(link->channelKind, ProcSocket);
        int peer = server.Accept();
        InputWatch* source = WatchInput(link, false, Collect, &received);
        Send(peer, "login: \r\n");
        // The text is 9 bytes long, 7 for "login: " and 2 for CR LF. It may arrive in several
        // pieces, so the wait counts the joined bytes, not the deliveries.
        ASSERT_TRUE(loop.RunUntil([&] { return received.Joined().size() >= 9; })) << c.host;
        EXPECT_EQ(received.Joined(), "login: \r\n") << "a socket's bytes come unchanged";
        Write(link, "guest\n");
        EXPECT_EQ(ReceiveSome(peer), "guest\n");
        // The watch goes before the peer closes, so this connection's end of file is not reported
        // into the collector that the next case uses.
        UnwatchInput(source);
        close(peer);
    }
}

TEST_F(SocketTest, ServerHangingUpIsEndOfFileAndAResetIsAnError) {
    Listener server(AF_INET);
    for (bool reset : {false, true}) {
        received = {};
        PeerLink* link = Connect("127.0.0.1", server.port);
        ASSERT_NE(link, nullptr);
        int peer = server.Accept();
        WatchInput(link, true, Collect, &received);
        Send(peer, "bye\n");
        // The data must be seen before the close, because a reset can discard bytes the receiver
        // has not yet read.
        ASSERT_TRUE(WaitForLines(received, 1));
        if (reset) {
            // Lingering switched on with a time of zero makes close send a reset instead of the
            // normal end of the connection, so the reader gets ECONNRESET.
            linger abort = {1, 0};
            setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        close(peer);
        ASSERT_TRUE(loop.RunUntil([&] { return received.Ended(); })) << reset;
        EXPECT_EQ(received.endsOfFile, reset ? 0 : 1);
        EXPECT_EQ(received.errors, reset ? 1 : 0);
        if (reset) {
            EXPECT_EQ(received.lastError, ECONNRESET);
        }
    }
}

TEST_F(SocketTest, KillingTheLinkClosesTheConnection) {
    Listener server(AF_INET);
    PeerLink* link = Connect("127.0.0.1", server.port);
    ASSERT_NE(link, nullptr);
    int peer = server.Accept();
    WatchInput(link, true, Collect, &received);
    Kill(link, false);
    // This blocks until the client's end is closed, so it also shows that Kill did not leave the
    // connection open.
    EXPECT_EQ(ReceiveSome(peer), "") << "the server sees the connection end";
    ASSERT_TRUE(loop.RunUntil([&] { return received.Ended(); }))
        << "the reader sees end of file and leaves";
    close(peer);
}

TEST_F(SocketTest, FailuresReturnTheirCode) {
    std::string closedPort;
    {
        // The listener lives only for this block. Its destructor closes the socket, which leaves a
        // port number that was valid a moment ago but has nobody listening.
        Listener gone(AF_INET);
        closedPort = gone.port;
    }
    struct Case {
        std::string host, port;
        int error;
    };
    // The last three fail on the port text itself: empty, digits followed by a letter, and a
    // number above the 16-bit limit of 65535.
    for (const Case& c :
         {Case{"127.0.0.1", closedPort, ECONNREFUSED}, Case{"127.0.0.1", "", EINVAL},
          Case{"127.0.0.1", "50x", EINVAL}, Case{"127.0.0.1", "70000", EINVAL}}) {
        PeerLink* link = nullptr;
        EXPECT_EQ(ConnectTcp(c.host, c.port, link), c.error) << c.host << " " << c.port;
        EXPECT_EQ(link, nullptr);
    }
}

TEST(DottedQuad, ReadsFourBytesOnly) {
    struct Case {
        const char* host;
        bool valid;
        uint8_t bytes[4];
    };
    // The refused hosts have too few or too many parts, a part above 255, letters, or an empty
    // part between two dots. A real host name must be refused as well, so that it can be told from
    // an address.
    for (const Case& c :
         {Case{"127.0.0.1", true, {127, 0, 0, 1}},
          Case{"192.168.10.255", true, {192, 168, 10, 255}}, Case{"1.2.3", false, {}},
          Case{"1.2.3.4.5", false, {}}, Case{"256.1.1.1", false, {}}, Case{"a.b.c.d", false, {}},
          Case{"1..2.3", false, {}}, Case{"chess.net", false, {}}}) {
        uint8_t bytes[4] = {};
        EXPECT_EQ(ParseDottedQuad(c.host, bytes), c.valid) << c.host;
        // The bytes are compared only after success. What a refused host leaves in the array is
        // not part of the contract tested here.
        if (c.valid) {
            EXPECT_EQ(std::memcmp(bytes, c.bytes, 4), 0) << c.host;
        }
    }
}

TEST(SocketErrorTexts, KnowsTheCodesStrerrorDoesNot) {
    struct Case {
        int code;
        const char* text;
    };
    for (const Case& c : {Case{10004, "Interrupted system call"}, Case{10061, "Connection refused"},
                          Case{10101, "Undocumented Winsock error code WSAEDISCON"},
                          Case{11001, "Host name not found by name server (authoritative)"},
                          Case{11004, "Host name has no address data of required type"}}) {
        ASSERT_NE(FindSocketErrorText(c.code), nullptr) << c.code;
        EXPECT_STREQ(FindSocketErrorText(c.code), c.text);
    }
    // The table ends with an entry whose code is 0, so looking up 0 must give null and not the
    // terminator's text.
    EXPECT_EQ(FindSocketErrorText(0), nullptr);
    EXPECT_EQ(FindSocketErrorText(12345), nullptr);
    int entries = 0;
    while (SocketErrorTexts[entries].code != 0) ++entries;
    // Counts the entries before the terminator, so adding or removing an error text means changing
    // this number too.
    EXPECT_EQ(entries, 50);
}

TEST(SocketErrorTexts, ResolverFailuresMapToTheirTexts) {
    struct Case {
        int gaiResult, expected;
    };
    for (const Case& c :
         {Case{EAI_NONAME, HostNotFound}, Case{EAI_AGAIN, HostNotFoundTryAgain},
          Case{EAI_FAIL, NameServerFailure}, Case{EAI_NODATA, HostHasNoAddress}, Case{0, 0}})
        EXPECT_EQ(ResolverErrorCode(c.gaiResult, 0), c.expected) << c.gaiResult;
    // EAI_SYSTEM means that the real cause is in errno, so the second argument is passed through.
    // For the other results above it is 0.
    EXPECT_EQ(ResolverErrorCode(EAI_SYSTEM, EMFILE), EMFILE);
}

}  // namespace
}  // namespace pavlor::test
