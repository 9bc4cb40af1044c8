/*
 * Keeps one debug log file and writes free text, engine traffic and chess server traffic to it.
 * The writers first check that debug mode is on and the file is open, so callers need no check of
 * their own, and turning debugMode off silences the log even while the file is still open.
 */
#include "frontend/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "clocks/clocks.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
std::FILE* debugFile = nullptr;
}

void OpenDebugLog(const char* path) {
    // A second call while the log is open keeps the current file.
    if (!appSettings.debugMode || debugFile) return;
    // Mode "w" empties an existing file, so closing and reopening the log loses what it held.
    debugFile = std::fopen(path, "w");
    if (debugFile) std::setvbuf(debugFile, nullptr, _IONBF, 0);
}

void CloseDebugLog() {
    if (debugFile) std::fclose(debugFile);
    debugFile = nullptr;
}

bool DebugLogActive() {
    return appSettings.debugMode && debugFile;
}

void DebugLog(const char* format, ...) {
    if (!DebugLogActive()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(debugFile, format, args);
    va_end(args);
}

void DebugLogWrite(const char* data, int count) {
    if (DebugLogActive() && count > 0) std::fwrite(data, 1, static_cast<size_t>(count), debugFile);
}

long DebugLogTime() {
    return ElapsedMs(ReadClockInstant(), programStartInstant);
}

void DebugLogEngineSent(std::string_view label, std::string_view text) {
    if (!DebugLogActive()) return;
    // The copy supplies the terminating NUL that %s needs and a string_view may lack. The padding
    // lines up "first" with "second".
    std::string label6(label);
    std::fprintf(debugFile, "%ld >%-6s: ", DebugLogTime(), label6.c_str());
    DebugLogWrite(text.data(), static_cast<int>(text.size()));
}

void DebugLogEngineReceived(std::string_view label, std::string_view line) {
    if (!DebugLogActive()) return;
    std::string label6(label);
    std::fprintf(debugFile, "%ld <%-6s: ", DebugLogTime(), label6.c_str());
    DebugLogWrite(line.data(), static_cast<int>(line.size()));
    std::fputc('\n', debugFile);
}

void DebugLogIcsSent(const char* data, int count) {
    if (!DebugLogActive()) return;
    std::fputs(">ICS: ", debugFile);
    for (int i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        // A newline byte, value 10, is written as \012, so the data stays on one log line.
        if (c < 32 || c >= 128)
            std::fprintf(debugFile, "\\%03o", c);
        else
            std::fputc(c, debugFile);
    }
    std::fputc('\n', debugFile);
}

}  // namespace pavlor
