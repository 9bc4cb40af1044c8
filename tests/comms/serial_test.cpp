/*
 * Checks the serial port code against a pseudo-terminal pair, so no hardware is needed. The
 * fixture opens the master side and the code under test opens the slave by its path. Bytes written
 * to the master come back through the event loop into `received`, and bytes written to the link
 * are read off the master. Links opened here join the base fixture's list, and the global port
 * settings are put back after each test. The mode tests need no port: they work on a bare termios
 * structure.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "comms/comms_fixture.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// A pseudo-terminal stands in for the port: the test holds the master side.
class SerialTest : public CommsTest {
  protected:
    // A member rather than a local, because the input watch is given its address and may still run
    // during TearDown.
    Received received;
    int master = NoHandle;
    std::string portPath;
    // Copied when the fixture is built, before a test body can change the global settings.
    // TearDown writes it back so later tests see the same values.
    SerialSettings savedSettings = appSettings.comPortSettings;

    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        portPath = ptsname(master);
        // The terminal layer would otherwise echo input and translate line ends, and the tests
        // compare bytes exactly.
        termios raw = {};
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
    }
    void TearDown() override {
        // Closing the master hangs up the port, so the base class tears down first, while the port
        // is still live.
        CommsTest::TearDown();
        if (master >= 0) close(master);
        appSettings.comPortSettings = savedSettings;
    }

    // Returns null on failure, since a helper with a return value cannot use ASSERT macros.
    // Callers check the pointer before going on.
    PeerLink* Open(const std::string& name) {
        PeerLink* link = nullptr;
        EXPECT_EQ(OpenSerialPort(name, link), 0) << name;
        if (link) links.push_back(link);
        return link;
    }

    // Waits up to five seconds, then does one read. A timeout or a read error gives an empty
    // string, which shows up as a failed comparison instead of a hung test.
    std::string ReadMaster() {
        pollfd wait = {master, POLLIN, 0};
        if (poll(&wait, 1, 5000) != 1) return "";
        char buffer[256];
        ssize_t count = read(master, buffer, sizeof buffer);
        return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : "";
    }
};

TEST_F(SerialTest, BytesGoBothWaysUnchanged) {
    PeerLink* link = Open(portPath);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->channelKind, ProcSerial);
    EXPECT_EQ(OpenSerialPortHandle(), link->toChannel);
    WatchInput(link, true, Collect, &received);
    ASSERT_EQ(write(master, "login:\r\n", 8), 8);
    ASSERT_TRUE(WaitForLines(received, 1));
    EXPECT_EQ(received.data[0], "login:\r\n") << "no CR LF folding on a port";
    Write(link, "guest\r\n");
    EXPECT_EQ(ReadMaster(), "guest\r\n");
}

TEST_F(SerialTest, NameWithoutSlashIsTakenUnderDev) {
    ASSERT_EQ(portPath.rfind("/dev/", 0), 0u);
    // Dropping the five characters of "/dev/" turns a path such as /dev/pts/3 into pts/3, which
    // must reach the same device.
    PeerLink* link = Open(portPath.substr(5));
    ASSERT_NE(link, nullptr);
    Write(link, "x");
    EXPECT_EQ(ReadMaster(), "x");
    PeerLink* missing = nullptr;
    EXPECT_EQ(OpenSerialPort("no-such-port", missing), ENOENT);
    EXPECT_EQ(missing, nullptr);
}

TEST(SerialMode, LineFormatFollowsTheSettings) {
    const tcflag_t parityBits = PARENB | PARODD | CMSPAR;
    struct Case {
        SerialSettings settings;
        speed_t speed;
        tcflag_t size, parity;
        bool twoStopBits;
    };
    // Space and mark parity both need CMSPAR, and PARODD tells them apart: set for mark, clear for
    // space. termios has no setting for one and a half stop bits, so the 2400 baud case expects
    // CSTOPB, as for two.
    for (const Case& c :
         {Case{{9600, 7, ParitySpace, StopBits1}, B9600, CS7, PARENB | CMSPAR, false},
          Case{{19200, 8, ParityNone, StopBits2}, B19200, CS8, 0, true},
          Case{{2400, 7, ParityOdd, StopBits1_5}, B2400, CS7, PARENB | PARODD, true},
          Case{{1200, 8, ParityMark, StopBits1}, B1200, CS8, parityBits, false},
          Case{{4800, 5, ParityEven, StopBits1}, B4800, CS5, PARENB, false}}) {
        termios mode = {};
        // Starting from set bits proves that the old format is cleared and not just added to: the
        // 9600 case must lose PARODD and CSTOPB and go from CS8 to CS7.
        mode.c_cflag = CS8 | PARENB | PARODD | CSTOPB;  // left over from before
        ASSERT_EQ(SerialModeFor(c.settings, mode), 0) << c.settings.baudRate;
        EXPECT_EQ(cfgetospeed(&mode), c.speed) << c.settings.baudRate;
        EXPECT_EQ(cfgetispeed(&mode), c.speed) << c.settings.baudRate;
        EXPECT_EQ(mode.c_cflag & CSIZE, c.size) << c.settings.baudRate;
        EXPECT_EQ(mode.c_cflag & parityBits, c.parity) << c.settings.baudRate;
        EXPECT_EQ((mode.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.settings.baudRate;
        EXPECT_EQ(mode.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(mode.c_iflag & IXON, 0u);
    }
    termios mode = {};
    ASSERT_EQ(SerialModeFor({9600, 8, ParityNone, StopBits1, true, true, false}, mode), 0);
    EXPECT_NE(mode.c_iflag & IXON, 0u);
    EXPECT_NE(mode.c_cflag & CRTSCTS, 0u);
    // 12345 has no matching termios speed constant, so the rate is refused instead of rounded.
    EXPECT_EQ(SerialModeFor({12345, 8, ParityNone, StopBits1}, mode), EINVAL);
}

TEST_F(SerialTest, OpenPortIsRawWithTheInterByteTimeOut) {
    appSettings.comPortSettings = {19200, 8, ParityNone, StopBits1};
    PeerLink* link = Open(portPath);
    ASSERT_NE(link, nullptr);
    termios mode = {};
    ASSERT_EQ(tcgetattr(link->toChannel, &mode), 0);
    EXPECT_EQ(cfgetospeed(&mode), B19200);
    EXPECT_EQ(mode.c_cc[VMIN], 1);
    EXPECT_EQ(mode.c_cc[VTIME], 1) << "100 ms between bytes";
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
    Kill(link, false);
    EXPECT_EQ(OpenSerialPortHandle(), NoHandle);
}

TEST_F(SerialTest, HangUpEndsTheReader) {
    PeerLink* link = Open(portPath);
    ASSERT_NE(link, nullptr);
    WatchInput(link, true, Collect, &received);
    close(master);
    // The number may be reused once closed, and TearDown closes whatever valid handle it finds
    // here.
    master = NoHandle;
    ASSERT_TRUE(loop.RunUntil([&] { return received.Ended(); }));
    EXPECT_EQ(received.endsOfFile, 1);
    EXPECT_TRUE(loop.RunUntil([] { return InputReadersRunning() == 0; }))
        << "the port's reader stops after end of file";
}

}  // namespace
}  // namespace pavlor::test
