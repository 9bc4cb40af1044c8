/*
 * Converts PGN tags between text and the GameTags record, in both directions. Reading cuts one tag
 * token into name and value and files the value in its field; a tag without a field is kept as a
 * finished line in otherTags, which writing appends unchanged after the known tags. ParseTagsText
 * clears the record, then pulls tokens from the shared scanner, so it replaces whatever text the
 * scanner was on. The fen field is filled by reading but not written by TagsText; PgnGameText
 * derives its FEN line from the game record instead.
 */
#include "records/game_tags.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "chess/fen.h"
#include "chess/scanner.h"
#include "controller/game_record.h"
#include "frontend/services.h"
#include "records/clipboard.h"

namespace pavlor {

GameTags currentTags;

namespace {

bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsTagNameChar(char c) {
    return IsAsciiAlnum(c) || c == '_' || c == '+' || c == '#' || c == '=' || c == '-';
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// b is lower case.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != b[i]) return false;
    return true;
}

// Leading digits as a decimal number; non-numbers read as 0, overflow saturates.
int RatingFromText(std::string_view value) {
    // The view need not end in a zero byte, so at most 23 characters go into a zeroed buffer,
    // which leaves strtol a terminator. "2450?" gives 2450, and "?" gives 0.
    char digits[24] = {};
    value.copy(digits, sizeof digits - 1);
    long n = std::strtol(digits, nullptr, 10);
    // strtol saturates at the range of long, which can be wider than int, so "3000000000" still
    // has to be brought down to INT_MAX here.
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

// The match is exact, so "*", an empty value or one with extra spaces all count as unfinished.
MoveKind ResultFromText(std::string_view value) {
    if (value == "1-0") return ResultWhiteWins;
    if (value == "0-1") return ResultBlackWins;
    if (value == "1/2-1/2") return ResultDraw;
    return ResultUnfinished;
}

// Returns the field to assign, or null when the name belongs to none of the plain text fields;
// StoreTag then tries the names that need converting. Switching on the length first leaves at most
// four comparisons.
std::optional<std::string>* NamedTextField(std::string_view name, GameTags& info) {
    switch (name.size()) {
        case 3:
            return SameNoCase(name, "fen") ? &info.fen : nullptr;
        case 4:
            if (SameNoCase(name, "site")) return &info.site;
            if (SameNoCase(name, "date")) return &info.date;
            return nullptr;
        case 5:
            if (SameNoCase(name, "event")) return &info.event;
            if (SameNoCase(name, "round")) return &info.round;
            if (SameNoCase(name, "white")) return &info.white;
            if (SameNoCase(name, "black")) return &info.black;
            return nullptr;
        default:
            return nullptr;
    }
}

void AppendOtherTag(std::string_view name, std::string_view value, GameTags& info) {
    if (!info.otherTags) {
        // Room for the few other tags a game mostly has, in one allocation.
        info.otherTags.emplace().reserve(64);
    }
    // Lines collect in reading order and repeated names are all kept, whereas a repeated named
    // field keeps its last value.
    std::string& tags = *info.otherTags;
    tags += '[';
    tags += name;
    tags += " \"";
    tags += value;
    tags += "\"]\n";
}

void StoreTag(std::string_view name, std::string_view value, GameTags& info) {
    if (auto* field = NamedTextField(name, info)) {
        *field = value;
    } else if (SameNoCase(name, "whiteelo") || SameNoCase(name, "whiteuscf")) {
        info.whiteRating = RatingFromText(value);
    } else if (SameNoCase(name, "blackelo") || SameNoCase(name, "blackuscf")) {
        info.blackRating = RatingFromText(value);
    } else if (SameNoCase(name, "result")) {
        info.result = ResultFromText(value);
    } else if (SameNoCase(name, "variant")) {
        // VariantFromName takes a C string, and the view points into the middle of the tag text,
        // hence the terminated copy.
        info.variant = VariantFromName(std::string(value).c_str());
    } else if (!SameNoCase(name, "setup")) {
        // A SetUp tag is dropped because PgnGameText writes its own beside the FEN line; a stored
        // one would appear twice.
        AppendOtherTag(name, value, info);
    }
}

void AppendLine(std::string& out, const char* name, std::string_view value) {
    out += '[';
    out += name;
    out += " \"";
    out += value;
    out += "\"]\n";
}

}  // namespace

void InitGameTags(GameTags& info) {
    // Assigning a fresh record also puts both ratings back to -1, which TagsText takes as not
    // given.
    info = GameTags{};
}

void ClearGameTags(GameTags& info) {
    InitGameTags(info);
}

int ReadPgnTag(const char* tagText, GameTags& info) {
    return ReadPgnTag(std::string_view(tagText ? tagText : ""), info);
}

int ReadPgnTag(std::string_view text, GameTags& info) {
    size_t start = 0;
    while (start < text.size() && !IsAsciiAlnum(text[start])) ++start;
    // The name stops at the first character a tag name cannot hold, so that a name written
    // right against its quote ([Event"x"]) is still recognised.
    size_t end = start;
    while (end < text.size() && IsTagNameChar(text[end])) ++end;
    std::string_view name = text.substr(start, end - start);
    // The value runs from the first quote after the name to the last quote in the text, so quotes
    // inside it survive. In [Event "x"] the name spans 1 to 5, the quotes stand at 7 and 9, and
    // the value is x. With no quote, or a single one, the value stays empty.
    size_t open = text.find('"', end);
    size_t close = text.rfind('"');
    std::string_view value;
    if (open != std::string_view::npos && close > open)
        value = text.substr(open + 1, close - open - 1);
    try {
        StoreTag(name, value, info);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a nonzero return, which makes ParseTagsText stop and pass
        // it on.
        return TagsOutOfMemory;
    }
    return 0;
}

const char* ResultText(MoveKind result) {
    switch (result) {
        case ResultWhiteWins:
            return "1-0";
        case ResultBlackWins:
            return "0-1";
        case ResultDraw:
            return "1/2-1/2";
        default:
            return "*";
    }
}

const std::string& TagsText(const GameTags& info) {
    // One buffer serves every call, so the returned reference changes with the next one. Keep the
    // text by copying it, as SaveTagsText does.
    static std::string text;
    text.clear();
    AppendLine(text, "Event", info.event.value_or("?"));
    AppendLine(text, "Site", info.site.value_or("?"));
    AppendLine(text, "Date", info.date.value_or("?"));
    AppendLine(text, "Round", info.round.value_or("-"));
    AppendLine(text, "White", info.white.value_or("?"));
    AppendLine(text, "Black", info.black.value_or("?"));
    AppendLine(text, "Result", ResultText(info.result));
    // Only a negative rating is left out; a rating of 0 is written.
    if (info.whiteRating >= 0) AppendLine(text, "WhiteElo", std::to_string(info.whiteRating));
    if (info.blackRating >= 0) AppendLine(text, "BlackElo", std::to_string(info.blackRating));
    if (info.timeControl) AppendLine(text, "TimeControl", *info.timeControl);
    if (info.variant != VariantNormal) AppendLine(text, "Variant", VariantName(info.variant));
    if (info.otherTags) text += *info.otherTags;
    return text;
}

bool WriteTags(std::FILE* file, const GameTags& info) {
    const std::string& text = TagsText(info);
    // fwrite may merely have filled the stream's buffer, so a true result does not yet prove that
    // the text reached the disk; flushing or closing can still fail.
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

std::string SaveTagsText(const GameTags& info) {
    return TagsText(info);
}

int ParseTagsText(const char* text, GameTags& info) {
    // Clearing first keeps tags of the previous game from surviving where the new text does not
    // mention them.
    ClearGameTags(info);
    ScanFromString(text ? text : "");
    scanPly = 0;
    for (MoveKind token = NextGameToken(); token != EndOfInput; token = NextGameToken()) {
        if (token != PGNTag) continue;
        // On failure the tags read so far stay in info.
        if (int error = ReadPgnTag(tokenText, info)) return error;
    }
    if (info.result != ResultUnfinished) info.resultDetails = "";
    return 0;
}

void CopyFenToClipboard() {
    std::string fen;
    try {
        fen = WriteFen(gameRecord.currentPly);
    } catch (const std::bad_alloc&) {
        ShowError("Unable to convert position to FEN.", 0);
        return;
    }
    if (!CopyTextToClipboard(fen)) ShowError("Unable to copy FEN to clipboard.", 0);
}

}  // namespace pavlor
