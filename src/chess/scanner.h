// The game-text scanner: turns game files, move lists and single move texts into tokens, and
// resolves move texts against the game record's position at scanPly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "chess/types.h"

namespace pavlor {

inline constexpr std::size_t ScanBufferSize = 16384;
inline constexpr std::size_t ScanReadSize = 8192;

// One source of game text and the window of it held in memory.
struct ScanInput {
    std::FILE* file = nullptr;
    std::string ownedText;  // a copy of the text given to ScanFromString
    const char* text = nullptr;
    std::size_t textLength = 0;
    std::size_t textRead = 0;
    std::array<unsigned char, ScanBufferSize> buffer;
    std::size_t pos = 0;    // first byte not yet consumed
    std::size_t end = 0;    // one past the last buffered byte
    long bufferOffset = 0;  // offset in the input of buffer[0]
    long tokenOffset = 0;   // where the last returned token starts
    bool exhausted = true;  // nothing more can be read
    bool atLineStart = true;
    bool discardingComment = false;  // the rest of an overlong {comment} is being dropped
    bool afterTagOrComment = false;  // the last token returned was a tag or a comment
};

struct ScannerState {
    int scanPly = 0;
    bool skipMoveAnalysis = false;
    char tokenText[ScanBufferSize + 1] = {};
    std::size_t tokenLength = 0;
    char scannedMove[8] = {};
    ScanInput input;
};

extern ScannerState scanner;
inline int& scanPly = scanner.scanPly;
inline bool& skipMoveAnalysis = scanner.skipMoveAnalysis;
inline char (&tokenText)[ScanBufferSize + 1] = scanner.tokenText;
inline char (&scannedMove)[8] = scanner.scannedMove;

// Drops the input and clears every result; scanPly 0, skipMoveAnalysis off.
void ResetScanner();

// Scans the file from its current position (the file stays the caller's).
void ScanFromFile(std::FILE* file);
// Scans the file being scanned from `offset` as a seek there and ScanFromFile would, when the
// text from there on is still held; false (nothing changed) when it is not.
bool ScanFromHeldOffset(std::FILE* file, long offset);
// Scans a copy of the text.
void ScanFromString(const char* text);
void ScanFromString(std::string_view text);
MoveKind NextGameToken();
// As NextGameToken, but only tags, the move number 1 and game headers are returned, and after a
// tag or a comment whatever token comes next: what indexing a file needs, at a fraction of the
// cost (moves are not told apart and texts of passed-over tokens are not copied).
MoveKind NextStructureToken();
// The first token of text at ply, on a temporary input; the current input is left as it was.
MoveKind ScanMoveText(int ply, const char* text);
MoveKind ScanMoveText(int ply, std::string_view text);
// Offset in the input of the first character not yet consumed.
long ScanOffset();
// Offset in the input of the first character of the last token returned.
long LastTokenOffset();

}  // namespace pavlor
