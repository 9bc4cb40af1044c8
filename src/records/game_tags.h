// The PGN tag record of a game; currentTags is the displayed game's.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "chess/types.h"

namespace pavlor {

struct GameTags {
    std::optional<std::string> event, site, date, round, white, black;
    MoveKind result = ResultUnfinished;
    std::optional<std::string> fen;
    std::optional<std::string> resultDetails;
    std::optional<std::string> timeControl;
    std::optional<std::string> otherTags;
    int whiteRating = -1;
    int blackRating = -1;
    ChessVariant variant = VariantNormal;
};

extern GameTags currentTags;

// ReadPgnTag and ParseTagsText return this when a copy could not be made.
inline constexpr int TagsOutOfMemory = 12;

void InitGameTags(GameTags& info);
void ClearGameTags(GameTags& info);
int ReadPgnTag(const char* tagText, GameTags& info);
// The same for a tag text of known length.
int ReadPgnTag(std::string_view tagText, GameTags& info);
// The tag block; valid until the next call.
const std::string& TagsText(const GameTags& info);
// False when the file reported a write error.
bool WriteTags(std::FILE* file, const GameTags& info);
std::string SaveTagsText(const GameTags& info);
int ParseTagsText(const char* text, GameTags& info);
const char* ResultText(MoveKind result);
void CopyFenToClipboard();

}  // namespace pavlor
