#include "records/game_writer.h"

#include <cerrno>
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

// Standard output stays open for whatever else the program prints.
bool FinishFile(std::FILE* file) {
    if (IsStandardOutput(file)) return std::fflush(file) == 0 && !std::ferror(file);
    bool failed = std::ferror(file) != 0;
    failed |= std::fclose(file) != 0;
    return !failed;
}

bool WriteAll(std::FILE* file, const std::string& text, const char* name) {
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    bool finished = FinishFile(file);
    if (written && finished) return true;
    int code = errno ? errno : EIO;
    std::string message =
        name ? std::string("Error writing to \"") + name + "\"" : std::string("Error writing file");
    ShowError(message, code);
    return false;
}

std::FILE* OpenForWriting(const char* path, const char* mode) {
    if (std::strcmp(path, "-") == 0) return stdout;
    std::FILE* file = std::fopen(path, mode);
    if (!file) ShowError(std::string("Can't open \"") + path + "\"", errno);
    return file;
}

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
    std::FILE* file = OpenForWriting(path, append ? "a" : "w");
    return file && WriteGame(file, path);
}

bool SavePositionToPath(const char* path) {
    std::FILE* file = OpenForWriting(path, "a");
    return file && WritePosition(file, path);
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
