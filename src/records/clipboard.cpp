/*
 * Moves games and positions between the program and the front end's clipboard. A copied game is
 * written to a named temporary file, read back as bytes and handed over as one string. A pasted
 * game takes the reverse way through an unnamed temporary file into the game loader, while a
 * pasted FEN goes straight to the position code as text.
 */
#include "records/clipboard.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <new>

#include "chess/fen.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "records/game_loader.h"
#include "records/game_writer.h"

namespace pavlor {

namespace {

// The constant false lets a caller report a problem and return failure in one statement.
bool ShowFailure(const char* message) {
    ShowError(message, 0);
    return false;
}

// A fresh private file in the temporary directory; its name is returned in path.
std::FILE* CreateTemporaryFile(std::string& path) {
    std::error_code error;
    std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error) directory = "/tmp";
    std::string pattern = (directory / "pavlor-XXXXXX").string();
    // mkstemp creates the file and replaces the six X's inside pattern, so the real name can be
    // read only after this call.
    int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        ShowFailure("Cannot create temporary file name.");
        return nullptr;
    }
    path = pattern;
    std::FILE* file = fdopen(descriptor, "w");
    if (!file) {
        // Without a stream nobody else owns the descriptor or knows the file, and the caller stops
        // at null, so both are disposed of here.
        close(descriptor);
        std::remove(path.c_str());
        ShowFailure("Cannot open temporary file.");
    }
    return file;
}

// Measures by seeking to the end, then rewinds so that the following read starts at byte 0; a
// negative result means failure.
long FileLength(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    long length = std::ftell(file);
    std::rewind(file);
    return length;
}

// The whole written game, read back the way the loader would read it.
void CopyFileToClipboard(std::FILE* file) {
    long length = FileLength(file);
    if (length < 0) {
        ShowFailure("Cannot determine size of file.");
        return;
    }
    std::string text;
    try {
        text.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        ShowFailure("Cannot allocate clipboard buffer.");
        return;
    }
    size_t count = std::fread(text.data(), 1, text.size(), file);
    if (std::ferror(file)) {
        ShowFailure("Cannot read from temporary file.");
        return;
    }
    DebugLog("CopyGameToClipboard(): size %ld, len %u\n", length, static_cast<unsigned>(count));
    // A short read without a stream error also fails, so a truncated game is not put on the
    // clipboard.
    if (count != text.size()) {
        ShowFailure("Error reading from temporary file.");
        return;
    }
    if (!CopyTextToClipboard(text)) ShowFailure("Cannot copy text to clipboard");
}

}  // namespace

bool CopyTextToClipboard(std::string_view text) {
    if (TheFrontEnd().SetClipboardText(text)) return true;
    return ShowFailure("Cannot copy text to clipboard.");
}

// On failure text keeps its old value.
bool PasteTextFromClipboard(std::string& text) {
    std::string pasted;
    if (!TheFrontEnd().GetClipboardText(pasted)) return ShowFailure("No text in clipboard.");
    // Plain clipboard text ends at its first NUL.
    text = pasted.substr(0, pasted.find('\0'));
    return true;
}

void CopyGameToClipboard() {
    std::string path;
    std::FILE* file = CreateTemporaryFile(path);
    if (!file) return;
    if (WriteGame(file)) {
        std::FILE* reread = std::fopen(path.c_str(), "rb");
        if (!reread) {
            ShowFailure("Cannot reopen temporary file.");
        } else {
            CopyFileToClipboard(reread);
            std::fclose(reread);
        }
    }
    // Reached whether or not the game was written or reread, so the temporary file does not stay
    // behind.
    std::remove(path.c_str());
}

void PasteGameFromClipboard() {
    std::string text;
    if (!PasteTextFromClipboard(text)) return;
    std::FILE* file = std::tmpfile();
    if (!file) {
        ShowFailure("Unable to create temporary file.");
        return;
    }
    // The flush is part of the test because buffered data may fail only when it is really written
    // out.
    bool written =
        std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    if (!written) {
        ShowFailure("Error writing to temporary file.");
        std::fclose(file);
        return;
    }
    // The loader keeps this stream as its last game file and closes it when another file replaces
    // it, so it must not be closed here.
    LoadGame(file, 1, "Clipboard", false);
}

void PasteFenFromClipboard() {
    std::string text;
    if (!PasteTextFromClipboard(text)) {
        ShowFailure("Unable to paste FEN from clipboard.");
        return;
    }
    DebugLog("PasteFenFromClipboard(): fen '%s'\n", text.c_str());
    PasteFen(text.c_str());
}

}  // namespace pavlor
