/*
 * Opens a serial device for exclusive use and puts it into raw mode with the requested line
 * format. OpenSerialPort turns the name into a path, opens it and calls ApplySerialSettings, which
 * reads the current mode, lets SerialModeFor change it and writes it back. The descriptor of the
 * latest successful open is kept in lastOpenedPort until SerialPortClosed is told that this port
 * is closing.
 */
#include "comms/serial.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace pavlor {

namespace {

int lastOpenedPort = NoHandle;

// B0 doubles as the "unknown rate" answer, which SerialModeFor turns into EINVAL. A new rate needs
// a case here.
speed_t BaudConstant(int baudRate) {
    switch (baudRate) {
        case 110:
            return B110;
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return B0;
    }
}

tcflag_t DataBitsFlag(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

// Mark and space parity are the sticky-parity forms of odd and even.
tcflag_t ParityFlags(int parity) {
    switch (parity) {
        case ParityOdd:
            return PARENB | PARODD;
        case ParityEven:
            return PARENB;
        case ParityMark:
            return PARENB | PARODD | CMSPAR;
        case ParitySpace:
            return PARENB | CMSPAR;
        default:
            return 0;
    }
}

// The old bits must be cleared before the new ones are added, because the size flags share a bit
// field: adding CS7 to the CS8 left by cfmakeraw would still mean eight bits. CLOCAL makes the
// line ignore modem status signals. Seven bits with even parity, for example, add CS7 and PARENB.
void SetLineFlags(termios& mode, const SerialSettings& settings) {
    cfmakeraw(&mode);
    mode.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    mode.c_cflag |= CREAD | CLOCAL | DataBitsFlag(settings.dataBits) | ParityFlags(settings.parity);
    // POSIX has no one and a half stop bits; two is the nearest.
    if (settings.stopBits != StopBits1) mode.c_cflag |= CSTOPB;
    if (settings.outCts) mode.c_cflag |= CRTSCTS;
    mode.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (settings.outXonXoff) mode.c_iflag |= IXON;
    // A read returns once bytes have come and 100 ms pass without another.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 1;
}

std::string DevicePath(std::string_view name) {
    if (!name.empty() && name.front() == '/') return std::string(name);
    return "/dev/" + std::string(name);
}

}  // namespace

int SerialModeFor(const SerialSettings& settings, termios& mode) {
    speed_t speed = BaudConstant(settings.baudRate);
    if (speed == B0) return EINVAL;
    SetLineFlags(mode, settings);
    if (cfsetispeed(&mode, speed) != 0 || cfsetospeed(&mode, speed) != 0) return errno;
    return 0;
}

// Starting from the port's present mode keeps the fields that SerialModeFor does not touch. An
// unknown baud rate returns before anything is written to the port.
int ApplySerialSettings(int port, const SerialSettings& settings) {
    termios mode = {};
    if (tcgetattr(port, &mode) != 0) return errno;
    int error = SerialModeFor(settings, mode);
    if (error) return error;
    return tcsetattr(port, TCSANOW, &mode) == 0 ? 0 : errno;
}

int OpenSerialPort(std::string_view name, PeerLink*& out) {
    IgnoreBrokenPipeSignal();
    std::string path = DevicePath(name);
    // O_NOCTTY stops the device from becoming the program's controlling terminal.
    int port = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (port < 0) return errno;
    int error = ioctl(port, TIOCEXCL) == 0 ? 0 : errno;
    if (!error) error = ApplySerialSettings(port, appSettings.comPortSettings);
    if (error) {
        close(port);
        return error;
    }
    lastOpenedPort = port;
    out = new PeerLink;
    out->channelKind = ProcSerial;
    // Both fields hold the same descriptor, so it must be closed once, not once per field.
    out->toChannel = out->fromChannel = port;
    return 0;
}

int OpenSerialPortHandle() {
    return lastOpenedPort;
}

void SerialPortClosed(int port) {
    // With port 7 opened before port 9, closing 7 leaves 9 recorded.
    if (port == lastOpenedPort) lastOpenedPort = NoHandle;
}

}  // namespace pavlor
