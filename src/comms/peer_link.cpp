/*
 * Writes to, interrupts and closes the far end of a link, be it a child process, a serial port, a
 * socket or a remote shell. The link's channelKind picks the descriptors and the system calls in
 * each operation. Broken connections come back as error codes instead of a SIGPIPE.
 * KillChildProcess frees the link, so it has to be the last call on it.
 */
#include "comms/peer_link.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "comms/child_reaper.h"
#include "comms/serial.h"
#include "frontend/services.h"

namespace pavlor {

namespace {

void CloseHandle(int& handle) {
    if (handle >= 0) close(handle);
    handle = NoHandle;
}

// shutdown first: a reader blocked on its own descriptor of the socket then sees end of file.
void CloseSocket(int& socket) {
    if (socket >= 0) shutdown(socket, SHUT_RDWR);
    CloseHandle(socket);
}

int SendByte(int socket, char byte) {
    return send(socket, &byte, 1, MSG_NOSIGNAL) == 1 ? 0 : errno;
}

void KillChild(PeerLink& link, bool sendSignal) {
    // Closing our pipe ends comes first, so the child can see end of file and quit by itself
    // before any signal is due.
    CloseHandle(link.toChannel);
    CloseHandle(link.fromChannel);
    // A result of 0 means the child still runs and goes to the background reaper. If it has
    // already exited, this call has collected it.
    if (link.process > 0 && waitpid(link.process, nullptr, WNOHANG) == 0)
        ReapChildLater(link.process, sendSignal);
}

using WriteFunction = ssize_t (*)(int handle, const char* data, size_t count);

ssize_t WriteHandle(int handle, const char* data, size_t count) {
    return write(handle, data, count);
}

ssize_t SendSocket(int handle, const char* data, size_t count) {
    return send(handle, data, count, MSG_NOSIGNAL);
}

// Carries on after partial writes and interrupted calls until everything is out. A failure returns
// -1 even when some bytes were already sent.
int WriteAll(WriteFunction writeSome, int handle, const char* data, int count, int& error) {
    int done = 0;
    while (done < count) {
        ssize_t written = writeSome(handle, data + done, static_cast<size_t>(count - done));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            error = errno;
            return -1;
        }
        done += static_cast<int>(written);
    }
    error = 0;
    return done;
}

}  // namespace

void IgnoreBrokenPipeSignal() {
    static const bool ignored = [] {
        signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

void KillChildProcess(PeerLink* link, bool sendSignal) {
    if (!link) return;
    switch (link->channelKind) {
        case ProcChild:
            KillChild(*link, sendSignal);
            break;
        case ProcSerial:
            // Has to precede the close, which resets toChannel to NoHandle.
            SerialPortClosed(link->toChannel);
            CloseHandle(link->toChannel);
            break;
        case ProcSocket:
            CloseSocket(link->socket);
            break;
        case ProcRemoteShell:
            // Sent before the sockets are shut down, as nothing could go out afterwards.
            if (sendSignal && link->auxSocket >= 0) SendByte(link->auxSocket, 15);
            CloseSocket(link->socket);
            CloseSocket(link->auxSocket);
            break;
    }
    delete link;
}

void InterruptChild(PeerLink* link) {
    if (!link) return;
    // The negative pid sends SIGINT to the child's process group, not just to the child.
    if (link->channelKind == ProcChild && link->process > 0) kill(-link->process, SIGINT);
    if (link->channelKind == ProcRemoteShell && link->auxSocket >= 0) SendByte(link->auxSocket, 2);
}

int WriteToProcess(PeerLink* link, const char* data, int count, int& error) {
    error = 0;
    // Without a link the text is shown locally and counts as fully written.
    if (!link) {
        ShowIcsOutput(data, count, false);
        return count;
    }
    // Pipes and ports are written with plain write, which has no per-call flag against SIGPIPE
    // like the one send takes.
    IgnoreBrokenPipeSignal();
    switch (link->channelKind) {
        case ProcChild:
        case ProcSerial:
            return WriteAll(WriteHandle, link->toChannel, data, count, error);
        case ProcSocket:
        case ProcRemoteShell:
            return WriteAll(SendSocket, link->socket, data, count, error);
    }
    error = EINVAL;
    return -1;
}

int WriteToProcessPaced(PeerLink* link, const char* data, int count, int& error, long) {
    return WriteToProcess(link, data, count, error);
}

}  // namespace pavlor
