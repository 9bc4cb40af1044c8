// An open channel to a peer (child process, serial port, TCP connection or remote shell) and the
// operations on it once open. All results are 0 or an errno-style code (socket and resolver
// failures included: see socket_errors.h).
#pragma once

#include <sys/types.h>

namespace pavlor {

enum ChannelKind { ProcChild = 1, ProcSerial = 2, ProcSocket = 3, ProcRemoteShell = 4 };

inline constexpr int NoHandle = -1;

struct PeerLink {
    int channelKind = 0;
    pid_t process = 0;  // a process is known by its id here; kept beside pid for the record
    unsigned pid = 0;
    int toChannel = NoHandle;    // child's stdin pipe, or the port
    int fromChannel = NoHandle;  // child's stdout+stderr pipe, or the port; NoHandle once watched
    int socket = NoHandle;
    int auxSocket = NoHandle;  // remote shell: error output and signal bytes
};

// Closes the link and frees it. A child sees end of file on its input and is reaped in the
// background; one that has not gone after a grace period is sent SIGTERM, then SIGKILL, when
// sendSignal allows. A remote shell gets the byte 15 first when sendSignal is set. None: nothing.
void KillChildProcess(PeerLink* link, bool sendSignal);
// SIGINT to a child's process group; the byte 2 to a remote shell; nothing for other kinds.
void InterruptChild(PeerLink* link);
// Writes all count bytes; returns count with error 0, or -1 with error set. With no link the text
// goes to the ICS window and the full count is returned.
int WriteToProcess(PeerLink* link, const char* data, int count, int& error);
// The same; the delay is accepted for callers that pace their output and ignored.
int WriteToProcessPaced(PeerLink* link, const char* data, int count, int& error, long delayMs);

// Writes to a dead peer must come back as EPIPE rather than end the program.
void IgnoreBrokenPipeSignal();

}  // namespace pavlor
