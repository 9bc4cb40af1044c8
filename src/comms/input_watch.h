// Input sources: one reader thread per open channel, each filled buffer handed synchronously to
// the main thread (FrontEnd::RunOnMainThread), where the callback consumes it as raw chunks or as
// whole lines. consoleInput is a source with no channel, filled by the front end's input line.
#pragma once

#include <atomic>
#include <thread>

#include "comms/peer_link.h"

namespace pavlor {

struct InputWatch;

// count > 0: data holds count bytes (line mode: one line ending in "\n", or a piece of a line
// that filled the whole buffer); count 0: end of file (data holds any unterminated rest);
// count -1: read error with the code in error. Runs on the main thread.
using InputHandler = void (*)(InputWatch* source, void* userData, char* data, int count, int error);

inline constexpr int InputBufferSize = 4096;
inline constexpr int ConsoleChannel = 1;

struct InputWatch {
    int channelKind = 0;
    int readHandle = NoHandle;  // pipe or port, owned by the reader thread
    int readSocket = NoHandle;  // the reader's own descriptor of the socket
    bool wholeLines = false;
    std::thread readerThread;
    std::atomic<bool> active{false};
    std::thread::id threadId;
    char buffer[InputBufferSize] = {};
    int fillEnd = 0;  // bytes buffered from the start
    int lastCount = 0;
    int lastError = 0;
    InputHandler callback = nullptr;
    InputWatch* paired = nullptr;
    void* userData = nullptr;
    // Wakes the reader out of its wait when the source is unwatched.
    int wakeRead = NoHandle, wakeWrite = NoHandle;
    std::atomic<bool> readerDone{false};
};

// Starts reading link (none: the console source, remembered as consoleInput). A child's or a
// port's read side passes to the reader. Never returns none.
InputWatch* WatchInput(PeerLink* link, bool wholeLines, InputHandler callback, void* userData);
// After this no callback runs for the source (nor its pair). Unknown or stale sources are ignored.
void UnwatchInput(InputWatch* source);
bool InputIsWatched(const InputWatch* source);

// Main thread: hands typed text to consoleInput's callback as its reader would (count 0 for end
// of file, -1 with error for a failure). Text longer than the buffer goes in pieces.
void DeliverConsoleInput(const char* data, int count, int error = 0);
InputWatch* ConsoleInput();

// Every source unwatched and its reader woken; readers finish as soon as they are not in a
// hand-over (see InputReadersRunning).
void UnwatchAllInputs();
// Program end: every source unwatched, every idle reader woken and gone. A reader caught in a
// hand-over that the main loop will not serve any more is left detached, harmlessly.
void CloseAllInputWatches();
// Readers still running (those unwatched but not yet finished included); joins finished ones.
int InputReadersRunning();

// The main-thread half of a hand-over: delivers the buffered input to the callback.
void DeliverBufferedInput(InputWatch* source);

}  // namespace pavlor
