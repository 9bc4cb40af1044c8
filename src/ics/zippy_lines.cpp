// Random lines from the lines file: entries separated by zero bytes or "^".
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/emotes.h"
#include "ics/ics_state.h"
#include "ics/zippy.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
constexpr long ShoutIntervalSeconds = 60;
// A file whose entries are all too long (or that has none) is given up on after this many picks.
constexpr int PickLimit = 1000;

bool Separator(int c) {
    return c == '\0' || c == '^';
}

// A relative name is looked for in the working directory, beside the program, and where an
// installed program keeps its data.
std::FILE* OpenLinesFile(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file || name.empty() || name[0] == '/' || programDirectory.empty()) return file;
    int error = errno;
    for (const char* place : {"/", "/../share/pavlor/"}) {
        file = std::fopen((programDirectory + place + name).c_str(), "rb");
        if (file) return file;
    }
    errno = error;
    return nullptr;
}

bool LinesFileOpen() {
    if (zippy.linesFile) return true;
    std::FILE* file = OpenLinesFile(appSettings.zippyLines);
    if (!file) {
        ShowFatalError("Can't open Zippy lines file", errno, 1);
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    zippy.linesFileSize = std::ftell(file);
    zippy.linesFile = file;
    return true;
}

// Moves to the start of the entry after a random offset; false at the end of the file.
bool SeekRandomEntry() {
    std::FILE* file = zippy.linesFile;
    long size = zippy.linesFileSize;
    long offset = size > INT32_MAX ? ZippyRandom(INT32_MAX) : ZippyRandom(static_cast<int>(size));
    std::fseek(file, offset, SEEK_SET);
    int c;
    while ((c = std::fgetc(file)) != EOF && !Separator(c)) {
    }
    while ((c = std::fgetc(file)) == '\n') {
    }
    if (c == EOF) return false;
    std::ungetc(c, file);
    return true;
}

// Appends the entry at the file position; false when it runs past the end or the limit.
bool ReadEntry(std::string& text) {
    std::FILE* file = zippy.linesFile;
    int c;
    while ((c = std::fgetc(file)) != EOF && !Separator(c)) {
        if (c == '\n') {
            text += ' ';
            while ((c = std::fgetc(file)) == ' ') {
            }
            if (c == EOF) return false;
            std::ungetc(c, file);
        } else {
            text += static_cast<char>(c);
        }
        if (text.size() > SpokenLineLimit) return false;
    }
    return c != EOF;
}

std::string Command(const char* command) {
    if (std::string(command) == "shout" && appSettings.zippyUseI)
        return emoteForms[ZippyRandom(EmoteCount)];
    return command;
}
}  // namespace

void SayRandomLine(const char* command, const char* target) {
    bool shout = std::string(command) == "shout";
    for (int pick = 0; pick < PickLimit; ++pick) {
        if (shout && zippy.lastShoutTime != 0 &&
            ZippyNow() - zippy.lastShoutTime < ShoutIntervalSeconds)
            return;
        if (!LinesFileOpen() || zippy.linesFileSize <= 0) return;
        std::string text = ics.icsCommandPrefix + Command(command) + " ";
        if (target) text += std::string(target) + " ";
        if (!SeekRandomEntry() || !ReadEntry(text)) continue;
        if (shout) zippy.lastShoutTime = ZippyNow();
        IcsSend((text + "\n").c_str());
        return;
    }
}

}  // namespace pavlor
