#include "frontend/debug_log.h"

#include <cstdarg>
#include <cstdio>

#include "settings/app_settings.h"

namespace pavlor {

namespace {
std::FILE* debugFile = nullptr;
}

void OpenDebugLog(const char* path) {
    if (!appSettings.debugMode || debugFile) return;
    debugFile = std::fopen(path, "w");
    if (debugFile) std::setvbuf(debugFile, nullptr, _IONBF, 0);
}

void CloseDebugLog() {
    if (debugFile) std::fclose(debugFile);
    debugFile = nullptr;
}

bool DebugLogActive() { return appSettings.debugMode && debugFile; }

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

}  // namespace pavlor
