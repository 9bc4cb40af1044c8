/*
 * Reads lines in bounded pieces and opens, rewinds and closes the loaders' files, with standard
 * input exempt from closing.
 */
#include "records/file_lines.h"

#include <cerrno>
#include <cstring>

#include "chess/scanner.h"
#include "frontend/services.h"

namespace pavlor {

// fgets keeps one byte for the NUL, so a line of 600 characters arrives as 511 and then 89.
bool ReadFileLine(std::FILE* file, std::string& line) {
    char buffer[MaxFileLine + 1];
    if (!std::fgets(buffer, sizeof buffer, file)) return false;
    line.assign(buffer);
    return true;
}

// Success also leaves the file at its start; a pipe fails.
bool CanRewind(std::FILE* file) {
    return std::fseek(file, 0, SEEK_SET) == 0;
}

void CloseLoadedFile(std::FILE* file) {
    if (!file) return;
    // The scanner must not be left reading a closed file.
    if (scanner.input.file == file) ScanFromString("");
    if (file != stdin) std::fclose(file);
}

std::FILE* OpenForReading(const char* path) {
    if (std::strcmp(path, "-") == 0) return stdin;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) ShowError(std::string("Can't open \"") + path + "\"", errno);
    return file;
}

}  // namespace pavlor
