/*
 * Builds the index of a multi-game file by running the scanner over its structure tokens and
 * noting the offset and tags of each game start. The result is kept in one shared list, which the
 * loader uses to seek straight to a game. Each build replaces the list, and running out of memory
 * leaves it empty.
 */
#include "records/game_list.h"

#include <new>

#include "chess/scanner.h"
#include "frontend/debug_log.h"

namespace pavlor {

std::deque<IndexedGame> gameListEntries;

namespace {

// The entry is added before it is numbered, so the list size is its 1-based number. Appending to a
// deque leaves references to earlier entries valid.
IndexedGame& AppendEntry(long offset) {
    IndexedGame& entry = gameListEntries.emplace_back();
    entry.number = static_cast<int>(gameListEntries.size());
    entry.offset = offset;
    return entry;
}

// Stores this tag and the rest of its block, skipping comments between tags.
void ReadTagBlock(GameTags& info) {
    MoveKind token = PGNTag;
    while (token == PGNTag || token == Comment) {
        // A tag that cannot be stored is treated as lack of memory and ends the whole build
        // through the handler in BuildGameList.
        if (token == PGNTag &&
            ReadPgnTag(std::string_view(tokenText, scanner.tokenLength), info) != 0)
            throw std::bad_alloc();
        token = NextStructureToken();
    }
}

// An old-style game starts at its header line: what follows it (tags, a diagram, the move
// number 1) belongs to that game, and a game that starts with Black's move has no number 1.
void IndexFile() {
    MoveKind last = EndOfInput;  // no structure token yet
    for (;;) {
        scanPly = 1;
        MoveKind token = NextStructureToken();
        long offset = LastTokenOffset();
        switch (token) {
            case EndOfInput:
                return;
            case ListingGameStart:
                AppendEntry(offset).info.event = tokenText;
                break;
            case FileGameStart:
                AppendEntry(offset);
                break;
            case FirstMoveNumber:
                // A bare number 1 opens a game only at the start of the file or after another bare
                // game; after a header or tags it belongs to the entry already made.
                if (last != EndOfInput && last != FirstMoveNumber) continue;
                AppendEntry(offset);
                break;
            case PGNTag:
                if (last == FileGameStart)
                    ReadTagBlock(gameListEntries.back().info);
                else
                    ReadTagBlock(AppendEntry(offset).info);
                break;
            default:
                // Skips the update of last, so other tokens do not separate a header from its
                // tags.
                continue;
        }
        last = token;
    }
}

void LogGameList() {
    if (!DebugLogActive()) return;
    for (const IndexedGame& entry : gameListEntries) {
        DebugLog("Parsed game number %d, offset %ld:\n", entry.number, entry.offset);
        DebugLog("%s", TagsText(entry.info).c_str());
    }
}

}  // namespace

// Swapping with an empty deque releases the storage; pointers obtained from GameListEntry are
// invalid afterwards.
void ClearGameList() {
    std::deque<IndexedGame>().swap(gameListEntries);
}

int BuildGameList(std::FILE* file) {
    ClearGameList();
    std::rewind(file);
    ScanFromFile(file);
    skipMoveAnalysis = true;
    int result = 0;
    try {
        IndexFile();
    } catch (const std::bad_alloc&) {
        ClearGameList();
        result = GameListOutOfMemory;
    }
    if (result == 0) LogGameList();
    std::rewind(file);
    // Reached after a failed build too, because the exception is caught above.
    skipMoveAnalysis = false;
    return result;
}

const IndexedGame* GameListEntry(int index) {
    if (index < 0 || index >= static_cast<int>(gameListEntries.size())) return nullptr;
    return &gameListEntries[index];
}

// With event "?", site "Oslo" and players A and B, number 3 starts "3. Oslo, A-B, "; the result
// and date follow.
std::string GameListRowText(int number, const GameTags& info) {
    const std::optional<std::string>* event = &info.event;
    if (!info.event || *info.event == "?") event = &info.site;
    return std::to_string(number) + ". " + event->value_or("?") + ", " + info.white.value_or("?") +
           "-" + info.black.value_or("?") + ", " + ResultText(info.result) + ", " +
           info.date.value_or("?");
}

}  // namespace pavlor
