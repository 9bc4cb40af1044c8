#include "records/game_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "chess/fen.h"
#include "controller/edit_position.h"
#include "controller/game_record.h"
#include "frontend/services.h"
#include "records/game_tags.h"
#include "records/movetext_writer.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {

constexpr const char* ProgramName = "Pavlor";

// The standard 24-character date text, as ctime writes it, with its newline.
std::string DateTimeLine() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &local);
    return text;
}

bool StartsFromSetup() {
    return gameRecord.backwardMost > 0 || controller.fromSetupPosition;
}

bool WhiteToPlay(int ply) {
    if (gameMode == ModeEditPosition) return !controller.blackMovesFirst;
    return ply % 2 == 0;
}

std::string PlayersLine() {
    if (!currentTags.white) return "\n";
    return "\t" + *currentTags.white + " vs. " + currentTags.black.value_or("") + "\n";
}

std::string FileHeader(const char* kind) {
    return std::string("# ") + ProgramName + " " + kind + " -- " + DateTimeLine();
}

std::string PgnResultLine() {
    const char* result = ResultText(currentTags.result);
    const auto& details = currentTags.resultDetails;
    if (details && !details->empty()) return "{" + *details + "} " + result + "\n\n";
    return std::string(result) + "\n\n";
}

std::string OldStyleResultLine() {
    const char* result = ResultText(currentTags.result);
    const auto& details = currentTags.resultDetails;
    if (details && !details->empty()) return std::string(result) + " (" + *details + ")\n\n";
    return std::string(result) + "\n\n";
}

bool IsStandardOutput(std::FILE* file) {
    return file == stdout;
}

void ShowWriteError(const char* name, int code) {
    std::string message =
        name ? std::string("Error writing to \"") + name + "\"" : std::string("Error writing file");
    ShowError(message, code ? code : EIO);
}

// Writes and flushes; the system error code, 0 when everything reached the file.
int WriteText(std::FILE* file, const std::string& text) {
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fflush(file) == 0 && written && !std::ferror(file);
    return written ? 0 : (errno ? errno : EIO);
}

// Standard output stays open for whatever else the program prints.
int CloseFile(std::FILE* file) {
    if (IsStandardOutput(file)) return 0;
    errno = 0;
    return std::fclose(file) == 0 ? 0 : (errno ? errno : EIO);
}

bool WriteAll(std::FILE* file, const std::string& text, const char* name) {
    int error = WriteText(file, text);
    int closeError = CloseFile(file);
    if (!error) error = closeError;
    if (!error) return true;
    ShowWriteError(name, error);
    return false;
}

// A save that either completes or leaves the file as it was: a regular file that is replaced is
// written beside it and renamed over it; a file appended to is cut back to its old length when
// the write fails. Devices, pipes and standard output are written directly.
class SaveTarget {
  public:
    SaveTarget(const char* path, bool append) : path_(path) {
        if (std::strcmp(path, "-") == 0) {
            file_ = stdout;
            return;
        }
        struct stat before {};
        bool existed = stat(path, &before) == 0;
        if (!append) OpenBeside();
        if (!file_) file_ = std::fopen(path, append ? "a" : "w");
        if (!file_) {
            ShowError(std::string("Can't open \"") + path + "\"", errno);
            return;
        }
        struct stat status {};
        if (append && fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode)) {
            oldLength_ = status.st_size;
            createdByAppend_ = !existed;
        }
    }

    std::FILE* File() const { return file_; }

    bool Write(const std::string& text) {
        int error = WriteText(file_, text);
        // Cut back even when closing fails after the flush: the write error is what is told.
        bool cutBack = error && oldLength_ >= 0 && ftruncate(fileno(file_), oldLength_) == 0;
        int closeError = CloseFile(file_);
        if (!error) error = closeError;
        if (!error && !temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0)
            error = errno ? errno : EIO;
        if (error && !temporary_.empty()) std::remove(temporary_.c_str());
        if (error && cutBack && createdByAppend_) std::remove(path_);
        if (!error) return true;
        ShowWriteError(path_, error);
        return false;
    }

  private:
    // A new file beside the one it replaces, with that file's permissions; none when the path
    // is no regular file or the directory takes no new file (the path is then written directly).
    void OpenBeside() {
        std::string target = path_;
        struct stat status {};
        bool exists = stat(path_, &status) == 0;
        // A link to nowhere is written through, as it always was.
        struct stat link {};
        if (!exists && lstat(path_, &link) == 0) return;
        if (exists) {
            if (!S_ISREG(status.st_mode)) return;
            // Replace what a link points to, not the link.
            char* resolved = realpath(path_, nullptr);
            if (!resolved) return;
            target = resolved;
            std::free(resolved);
        }
        std::string pattern = target + ".XXXXXX";
        int descriptor = mkstemp(pattern.data());
        if (descriptor < 0) return;
        mode_t mode = exists ? status.st_mode & 07777 : NewFileMode();
        std::FILE* file = fchmod(descriptor, mode) == 0 ? fdopen(descriptor, "w") : nullptr;
        if (!file) {
            close(descriptor);
            std::remove(pattern.c_str());
            return;
        }
        file_ = file;
        temporary_ = pattern;
        target_ = target;
    }

    static mode_t NewFileMode() {
        mode_t mask = umask(0);
        umask(mask);
        return 0666 & ~mask;
    }

    const char* path_;
    std::FILE* file_ = nullptr;
    std::string temporary_;
    std::string target_;
    off_t oldLength_ = -1;
    bool createdByAppend_ = false;
};

}  // namespace

std::string PositionDiagramText(int ply) {
    const BoardSquares& board = gameRecord.positions[ply];
    std::string text;
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            PieceCode piece = board[rank][file];
            text += piece == EmptySquare ? '.' : PieceLetter(piece);
            text += file < 7 ? ' ' : '\n';
        }
    }
    text += WhiteToPlay(ply) ? "white to play\n" : "black to play\n";
    return text;
}

std::string PgnGameText() {
    std::string text = TagsText(currentTags);
    int start = gameRecord.backwardMost;
    if (StartsFromSetup()) {
        text += "[FEN \"" + WriteFen(start) + "\"]\n[SetUp \"1\"]\n";
        text += "\n{--------------\n" + PositionDiagramText(start) + "--------------}\n";
    } else {
        text += "\n";
    }
    text += PgnMovetext();
    const std::string& last = gameRecord.comments[gameRecord.forwardMost];
    if (!last.empty()) text += CommentBlock(last, '{', '}', "\n");
    return text + PgnResultLine();
}

std::string OldStyleGameText() {
    std::string text = FileHeader("game file") + PlayersLine();
    int start = gameRecord.backwardMost;
    if (StartsFromSetup()) {
        text += "\n[--------------\n" + PositionDiagramText(start) + "--------------]\n";
    } else {
        text += "\n";
    }
    text += OldStyleMoves();
    const std::string& last = gameRecord.comments[gameRecord.forwardMost];
    if (!last.empty()) text += CommentBlock(last, '[', ']', "");
    return text + OldStyleResultLine();
}

std::string GameText() {
    return appSettings.oldSaveStyle ? OldStyleGameText() : PgnGameText();
}

std::string PositionText() {
    int ply = gameRecord.currentPly;
    if (!appSettings.oldSaveStyle) return WriteFen(ply) + "\n";
    return FileHeader("position file") + PlayersLine() + "[--------------\n" +
           PositionDiagramText(ply) + "--------------]\n";
}

bool WriteGame(std::FILE* file, const char* name) {
    if (gameMode == ModeEditPosition) FinishEditPosition();
    return WriteAll(file, GameText(), name);
}

bool WritePosition(std::FILE* file, const char* name) {
    return WriteAll(file, PositionText(), name);
}

bool SaveGameToPath(const char* path, bool append) {
    SaveTarget target(path, append);
    if (!target.File()) return false;
    if (gameMode == ModeEditPosition) FinishEditPosition();
    return target.Write(GameText());
}

bool SavePositionToPath(const char* path) {
    SaveTarget target(path, true);
    return target.File() && target.Write(PositionText());
}

std::string DefaultSaveName(const char* extension) {
    const auto& white = currentTags.white;
    if (!white || (!white->empty() && (*white)[0] == '-')) return "";
    // A name from a game file must not lead the suggestion into another directory.
    auto filePart = [](std::string_view name) {
        std::string part(name.substr(0, name.find(',')));
        for (char& c : part)
            if (c == ' ' || c == '/' || c == '\\') c = '_';
        return part;
    };
    return filePart(*white) + "-" + filePart(currentTags.black.value_or("")) + "." + extension;
}

}  // namespace pavlor
