/*
 * Moves bytes from pipes, ports, sockets and the console to callbacks on the main thread. A reader
 * thread polls its channel, fills the source's buffer and hands over; DeliverBufferedInput then
 * calls the callback with raw chunks or whole lines. The registry owns the sources and has no
 * lock, so reader threads keep away from it and touch just their own source. Unwatching marks a
 * source inactive and wakes its reader, while the record is freed later, once the reader is done
 * and no delivery is under way.
 */
#include "comms/input_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "frontend/services.h"

namespace pavlor {

namespace {

enum class ReaderKind { Pipe, Serial, Socket, AuxSocket };

struct SourceEntry {
    std::unique_ptr<InputWatch> source;
    // Set while the callback is on the stack, so a callback that unwatches its own source does not
    // free it under the running delivery.
    bool inDelivery = false;
};

// Reader threads may still hold their sources while the program ends, so this is never destroyed.
struct InputWatchRegistry {
    std::vector<SourceEntry> entries;
    InputWatch* consoleInput = nullptr;
};

InputWatchRegistry& Registry() {
    static auto* registry = new InputWatchRegistry;
    return *registry;
}

// Compares addresses without dereferencing the argument, so a pointer to a source already freed
// can be looked up.
SourceEntry* FindEntry(const InputWatch* source) {
    for (auto& entry : Registry().entries)
        if (entry.source.get() == source) return &entry;
    return nullptr;
}

int DupCloseOnExec(int handle) {
    return handle < 0 ? NoHandle : fcntl(handle, F_DUPFD_CLOEXEC, 0);
}

void CloseHandle(int& handle) {
    if (handle >= 0) close(handle);
    handle = NoHandle;
}

// Joins or frees sources that are unwatched and whose readers have finished.
void ReapFinishedSources() {
    std::erase_if(Registry().entries, [](SourceEntry& entry) {
        InputWatch& source = *entry.source;
        if (source.active || entry.inDelivery) return false;
        if (source.readerThread.joinable() && !source.readerDone) return false;
        // The reader sets readerDone as its last step, so this join does not hold up the main
        // thread for long.
        if (source.readerThread.joinable()) source.readerThread.join();
        CloseHandle(source.wakeRead);
        CloseHandle(source.wakeWrite);
        return true;
    });
}

// Stops delivery at once but frees nothing. The wake byte is not read back, so it still ends the
// wait of a reader that is elsewhere now and polls later.
void Deactivate(InputWatch& source) {
    source.active = false;
    if (source.wakeWrite >= 0) {
        char wake = 1;
        (void)!write(source.wakeWrite, &wake, 1);
    }
    if (Registry().consoleInput == &source) Registry().consoleInput = nullptr;
}

// Waits for input or for the wake-up; false when woken (or the wait itself failed).
bool WaitForInput(InputWatch& source, int handle) {
    pollfd waits[2] = {{handle, POLLIN, 0}, {source.wakeRead, POLLIN, 0}};
    for (;;) {
        int ready = poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        // The wake-up wins over input that is ready at the same time, so an unwatched source reads
        // no more. A hang-up on the channel itself passes through and is reported by the read that
        // follows.
        if (ready < 0 || waits[1].revents) return false;
        if (waits[0].revents & POLLNVAL) return false;
        return source.active;
    }
}

// Folds each CR LF in buffer[start, end) into LF; returns the new end.
int FoldCrLf(char* buffer, int start, int end) {
    // Works in place, as out cannot overtake i: "ab\r\n" shrinks from 4 bytes to 3. A CR without
    // an LF after it is kept.
    int out = start;
    for (int i = start; i < end; ++i) {
        if (buffer[i] == '\r' && i + 1 < end && buffer[i + 1] == '\n') continue;
        buffer[out++] = buffer[i];
    }
    return out;
}

ssize_t ReadSome(InputWatch& source, ReaderKind kind) {
    char* at = source.buffer + source.fillEnd;
    // Room must stay above 0, since a read of 0 bytes would look like end of file. Delivery
    // ensures this by emptying the buffer or, in line mode, passing on a full one.
    auto room = static_cast<size_t>(InputBufferSize - source.fillEnd);
    for (;;) {
        ssize_t count = kind == ReaderKind::Pipe || kind == ReaderKind::Serial
                            ? read(source.readHandle, at, room)
                            : recv(source.readSocket, at, room, 0);
        if (count >= 0 || errno != EINTR) return count;
    }
}

void RecordRead(InputWatch& source, ReaderKind kind, ssize_t count) {
    if (count < 0) {
        source.lastError = errno;
        // A closed far end is end of file, whatever the platform calls it.
        bool closed =
            source.lastError == EPIPE || (kind == ReaderKind::Serial && source.lastError == EIO);
        source.lastCount = closed ? 0 : -1;
        if (closed) source.lastError = 0;
        return;
    }
    source.lastError = 0;
    int end = source.fillEnd + static_cast<int>(count);
    // Starts one byte before the new data, so a CR that ended the previous read meets its LF:
    // "ab\r" followed by "\ncd" becomes "ab\ncd".
    if (kind == ReaderKind::Pipe && count > 0)
        end = FoldCrLf(source.buffer, source.fillEnd > 0 ? source.fillEnd - 1 : 0, end);
    source.lastCount = end - source.fillEnd;
    source.fillEnd = end;
}

void HandOver(InputWatch* source) {
    TheFrontEnd().RunOnMainThread([source] {
        // Checked again on the main thread, because the source may have been unwatched between the
        // read and this call.
        if (source->active) DeliverBufferedInput(source);
    });
}

void ReaderLoop(InputWatch* source, ReaderKind kind) {
    int handle = kind == ReaderKind::Pipe || kind == ReaderKind::Serial ? source->readHandle
                                                                        : source->readSocket;
    while (source->active && WaitForInput(*source, handle)) {
        RecordRead(*source, kind, ReadSome(*source, kind));
        bool ended = source->lastCount <= 0;
        // End of file on the auxiliary socket is dropped silently, so the shared callback hears of
        // the end from the main socket. Read errors on it are still handed over.
        if (kind == ReaderKind::AuxSocket && source->lastCount == 0) break;
        HandOver(source);
        if (ended) break;
    }
    CloseHandle(source->readHandle);
    CloseHandle(source->readSocket);
    // Must come last: once this is set, the main thread may join the thread and free the source.
    source->readerDone = true;
}

void StartReader(InputWatch& source, ReaderKind kind) {
    if (pipe2(&source.wakeRead, O_CLOEXEC) != 0) return;
    // Set before the thread starts, because ReaderLoop checks it first and would otherwise quit at
    // once.
    source.active = true;
    source.readerThread = std::thread(ReaderLoop, &source, kind);
    source.threadId = source.readerThread.get_id();
}

InputWatch* NewSource(int channelKind, bool wholeLines, InputHandler callback, void* userData) {
    auto source = std::make_unique<InputWatch>();
    source->channelKind = channelKind;
    source->wholeLines = wholeLines;
    source->callback = callback;
    source->userData = userData;
    // The source lives on the heap, so this pointer stays valid when the entries vector grows and
    // moves its elements.
    InputWatch* raw = source.get();
    Registry().entries.push_back({std::move(source)});
    return raw;
}

void WatchRemoteShell(InputWatch& main, PeerLink& link) {
    InputWatch* aux = NewSource(main.channelKind, main.wholeLines, main.callback, main.userData);
    // Pointing aux at itself makes the pairing one-way: unwatching the main source stops both,
    // unwatching aux stops just aux.
    aux->paired = aux;
    main.paired = aux;
    main.readSocket = DupCloseOnExec(link.socket);
    aux->readSocket = DupCloseOnExec(link.auxSocket);
    StartReader(main, ReaderKind::Socket);
    StartReader(*aux, ReaderKind::AuxSocket);
}

void StartWatching(InputWatch& source, PeerLink& link) {
    switch (link.channelKind) {
        case ProcChild:
            source.readHandle = link.fromChannel;
            // The reader now owns this descriptor and closes it, so the link must forget it or it
            // would be closed twice.
            link.fromChannel = NoHandle;
            if (source.readHandle >= 0) StartReader(source, ReaderKind::Pipe);
            break;
        case ProcSerial:
            // The link keeps writing on its own descriptor, so each side closes only its own.
            source.readHandle = DupCloseOnExec(link.fromChannel);
            link.fromChannel = NoHandle;
            if (source.readHandle >= 0) StartReader(source, ReaderKind::Serial);
            break;
        case ProcSocket:
            source.readSocket = DupCloseOnExec(link.socket);
            if (source.readSocket >= 0) StartReader(source, ReaderKind::Socket);
            break;
        case ProcRemoteShell:
            WatchRemoteShell(source, link);
            break;
    }
}

// Passes on each complete line and keeps the rest: from "ab\ncd" the callback gets the 3 bytes
// "ab\n", then "cd" moves to the front with fillEnd 2. The loop stops as soon as a callback
// unwatches the source.
void DeliverLines(InputWatch& source) {
    int start = 0;
    for (int i = 0; i < source.fillEnd && source.active; ++i) {
        if (source.buffer[i] != '\n') continue;
        source.callback(&source, source.userData, source.buffer + start, i + 1 - start, 0);
        start = i + 1;
    }
    if (!source.active) return;
    std::memmove(source.buffer, source.buffer + start, static_cast<size_t>(source.fillEnd - start));
    source.fillEnd -= start;
}

// A line that fills the whole buffer goes out as a piece; a trailing CR waits for its LF.
void DeliverFullBuffer(InputWatch& source) {
    if (source.fillEnd < InputBufferSize || !source.active) return;
    // With 4096 bytes and a CR at the end, 4095 go out and the CR moves to the front, where the
    // next read can join it to its LF.
    int piece = source.buffer[InputBufferSize - 1] == '\r' ? InputBufferSize - 1 : InputBufferSize;
    source.callback(&source, source.userData, source.buffer, piece, 0);
    std::memmove(source.buffer, source.buffer + piece, static_cast<size_t>(source.fillEnd - piece));
    source.fillEnd -= piece;
}

// Runs after the lines are out, so at end of file the buffer holds just the unterminated rest. The
// count passed is 0 then; the length of that rest is in source->fillEnd.
void DeliverEnd(InputWatch& source) {
    if (!source.active || (source.lastError == 0 && source.lastCount != 0)) return;
    source.callback(&source, source.userData, source.buffer, source.lastCount, source.lastError);
    source.fillEnd = 0;
}

}  // namespace

InputWatch* WatchInput(PeerLink* link, bool wholeLines, InputHandler callback, void* userData) {
    ReapFinishedSources();
    InputWatch* source =
        NewSource(link ? link->channelKind : ConsoleChannel, wholeLines, callback, userData);
    if (!link) {
        source->active = true;
        Registry().consoleInput = source;
        return source;
    }
    StartWatching(*source, *link);
    return source;
}

void UnwatchInput(InputWatch* source) {
    if (!source || !FindEntry(source)) return;
    Deactivate(*source);
    if (source->paired && source->paired != source && FindEntry(source->paired))
        Deactivate(*source->paired);
    // Called from inside the source's own callback, this leaves the entry in place, and a later
    // sweep frees it.
    ReapFinishedSources();
}

bool InputIsWatched(const InputWatch* source) {
    return source && FindEntry(source) && source->active && !source->readerDone;
}

void DeliverBufferedInput(InputWatch* source) {
    SourceEntry* entry = FindEntry(source);
    if (!entry || !source->active || !source->callback) return;
    entry->inDelivery = true;
    // The callback may have watched new sources, which can move entries: look ours up again,
    // also when a program end unwinds through here (as the tests' front ends do).
    struct DeliveryEnd {
        InputWatch* source;
        ~DeliveryEnd() {
            if (SourceEntry* found = FindEntry(source)) found->inDelivery = false;
        }
    } deliveryEnd{source};
    if (source->wholeLines) {
        DeliverLines(*source);
        DeliverFullBuffer(*source);
        DeliverEnd(*source);
    } else {
        source->callback(source, source->userData, source->buffer, source->lastCount,
                         source->lastError);
        // Still valid if the callback unwatched the source, since inDelivery kept it from being
        // freed.
        source->fillEnd = 0;
    }
}

void DeliverConsoleInput(const char* data, int count, int error) {
    InputWatch* source = Registry().consoleInput;
    if (!source) return;
    if (count <= 0) {
        source->lastCount = count < 0 ? -1 : 0;
        source->lastError = count < 0 ? error : 0;
        DeliverBufferedInput(source);
        return;
    }
    // With an empty buffer, 5000 bytes go out as 4096 and then 904. The rest is dropped if a
    // callback unwatches or replaces the console source.
    while (count > 0 && Registry().consoleInput == source) {
        int take = std::min(count, InputBufferSize - source->fillEnd);
        std::memcpy(source->buffer + source->fillEnd, data, static_cast<size_t>(take));
        source->fillEnd += take;
        source->lastCount = take;
        source->lastError = 0;
        DeliverBufferedInput(source);
        data += take;
        count -= take;
    }
}

InputWatch* ConsoleInput() {
    return Registry().consoleInput;
}

int InputReadersRunning() {
    ReapFinishedSources();
    int running = 0;
    for (auto& entry : Registry().entries)
        if (entry.source->readerThread.joinable() && !entry.source->readerDone) ++running;
    return running;
}

void UnwatchAllInputs() {
    for (auto& entry : Registry().entries) Deactivate(*entry.source);
}

void CloseAllInputWatches() {
    UnwatchAllInputs();
    // The 200 ms are shared by all readers together, not granted to each one.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (InputReadersRunning() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Sources whose readers are done are freed; whatever is left is waiting on a hand-over
    // nobody will serve, and keeps its record.
    ReapFinishedSources();
    for (auto& entry : Registry().entries) {
        // Destroying a joinable std::thread would end the program, so it is detached first. The
        // record is then released without being freed, because the reader may still use it.
        if (entry.source->readerThread.joinable()) entry.source->readerThread.detach();
        entry.source.release();
    }
    Registry().entries.clear();
}

}  // namespace pavlor
