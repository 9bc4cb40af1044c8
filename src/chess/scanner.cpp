/*
 * Turns game text from a file or a string into tokens. Bytes pass through a buffer that is
 * refilled on demand; the matcher finds the next piece of text in it and asks for more when the
 * match might go on past the buffered bytes. The token loop then drops skipped text, records the
 * token in the shared `scanner` state and passes moves on for analysis. A ScanFrom call chooses
 * the input that later token calls consume, while ScanMoveText takes the same path with an input
 * of its own.
 */
#include "chess/scanner.h"

#include <algorithm>
#include <cstring>

#include "chess/scanner_moves.h"
#include "chess/scanner_rules.h"

namespace pavlor {

ScannerState scanner;

namespace {

// ScanMoveText's own input, so that a file being read keeps its place.
ScanInput moveTextInput;

// Leaves the input exhausted, so asking it for a token before a source is set gives the end of
// input. A file is forgotten here, not closed.
void ClearInput(ScanInput& in) {
    in.file = nullptr;
    in.ownedText.clear();
    in.text = nullptr;
    in.textLength = in.textRead = 0;
    in.pos = in.end = 0;
    in.bufferOffset = in.tokenOffset = 0;
    in.exhausted = true;
    in.atLineStart = true;
    in.discardingComment = false;
    in.afterTagOrComment = false;
}

// Keeps a pointer to the text and makes no copy, so the text must stay in place while it is being
// scanned.
void StartText(ScanInput& in, const char* text, std::size_t length) {
    in.text = text;
    in.textLength = length;
    in.exhausted = length == 0;
}

// Moves the unconsumed bytes to the front of the buffer.
void Compact(ScanInput& in) {
    if (in.pos == 0) return;
    std::memmove(in.buffer.data(), in.buffer.data() + in.pos, in.end - in.pos);
    // Moves with `pos`, so that bufferOffset + pos still names the same byte: 1000 + 300 becomes
    // 1300 + 0.
    in.bufferOffset += static_cast<long>(in.pos);
    in.end -= in.pos;
    in.pos = 0;
}

// A short read is taken as the end. A file that ends exactly on a full read is found exhausted one
// read later, when nothing comes.
std::size_t ReadFile(ScanInput& in, unsigned char* into, std::size_t room) {
    std::size_t got = std::fread(into, 1, room, in.file);
    if (got < room) in.exhausted = true;
    return got;
}

std::size_t ReadText(ScanInput& in, unsigned char* into, std::size_t room) {
    std::size_t got = std::min(room, in.textLength - in.textRead);
    std::memcpy(into, in.text + in.textRead, got);
    in.textRead += got;
    if (in.textRead == in.textLength) in.exhausted = true;
    return got;
}

// One read of at most ScanReadSize bytes after the buffered ones; false when nothing came.
bool Refill(ScanInput& in) {
    if (in.exhausted) return false;
    Compact(in);
    std::size_t room = std::min(ScanReadSize, ScanBufferSize - in.end);
    if (room == 0) return false;
    unsigned char* into = in.buffer.data() + in.end;
    std::size_t got = in.file != nullptr ? ReadFile(in, into, room) : ReadText(in, into, room);
    in.end += got;
    return got > 0;
}

// There is room for more when consumed bytes can be moved out of the way or the buffer is not yet
// full.
bool CanGrow(const ScanInput& in) {
    return !in.exhausted && (in.pos > 0 || in.end < ScanBufferSize);
}

// The rest of a brace comment too long for the buffer.
void DiscardCommentRest(ScanInput& in) {
    while (in.discardingComment) {
        // A comment still open when the input ends stops the discarding, and the caller then meets
        // the end of input.
        if (in.pos == in.end && !Refill(in)) {
            in.discardingComment = false;
            return;
        }
        const void* close = std::memchr(in.buffer.data() + in.pos, '}', in.end - in.pos);
        if (close == nullptr) {
            in.pos = in.end;
            continue;
        }
        in.pos = static_cast<const unsigned char*>(close) - in.buffer.data() + 1;
        in.atLineStart = false;
        in.discardingComment = false;
    }
}

// A window that cannot grow and still holds only the start of a brace comment.
bool IsOverlongComment(const ScanInput& in) {
    const unsigned char* s = in.buffer.data() + in.pos;
    return s[0] == '{' && std::memchr(s, '}', in.end - in.pos) == nullptr;
}

// The next match in the input, after the text that gives no token; RuleNone at the end.
RuleMatch MatchToken(ScanInput& in, bool structureOnly) {
    for (;;) {
        if (in.pos == in.end && !Refill(in)) return {};
        TokenSearch found =
            FindToken(in.buffer.data() + in.pos, in.end - in.pos, in.atLineStart, structureOnly);
        in.pos += found.start;
        in.atLineStart = found.atLineStart;
        if (found.match.rule == RuleNone) continue;
        if (!found.needMore) return found.match;
        // The match might become longer or different with more bytes, so the search is repeated
        // from the same start after the refill. When the window cannot grow, the match is accepted
        // as it is.
        if (CanGrow(in)) {
            Refill(in);
            continue;
        }
        if (!in.exhausted && IsOverlongComment(in)) {
            // The buffered part is returned as the comment's token, and the next call drops the
            // remainder before it looks for a token.
            in.discardingComment = true;
            return {RuleBraceComment, in.end - in.pos};
        }
        return found.match;
    }
}

bool SideToMoveIsWhite() {
    return scanPly % 2 == 0;
}

// Words such as a resignation without a colour say nothing about who lost, so the side to move at
// scanPly is taken as the loser.
MoveKind SideToMoveLoses() {
    return SideToMoveIsWhite() ? ResultBlackWins : ResultWhiteWins;
}

bool StartsWithWhite(const unsigned char* s) {
    return s[0] == 'W' || s[0] == 'w';
}

// The token a rule's text gives (for a rule whose text is not skipped).
MoveKind TokenOfRule(ScanRule rule, const unsigned char* s) {
    switch (rule) {
        case RuleResigns:
        case RuleMate:
        case RuleMateSign:
            return SideToMoveLoses();
        case RuleColourResigns:
            return StartsWithWhite(s) ? ResultBlackWins : ResultWhiteWins;
        case RuleColourDisconnects:
        case RuleUnfinishedScore:
            return ResultUnfinished;
        case RuleStalemate:
        case RuleDrawSign:
        case RuleDrawByWords:
        case RuleDrawWord:
        case RuleDrawScore:
            return ResultDraw;
        case RuleColourWins:
            return StartsWithWhite(s) ? ResultWhiteWins : ResultBlackWins;
        case RuleLoses:
        case RuleWhiteWinsScore:
            return ResultWhiteWins;
        case RuleBlackWinsScore:
            return ResultBlackWins;
        case RuleMoveNumber:
            return FirstMoveNumber;
        case RuleTimeStamp:
            return TimeStamp;
        case RuleBracketDiagram:
        case RuleBraceDiagram:
            return PositionDiagram;
        case RuleTag:
            return PGNTag;
        case RuleListingHeader:
            return ListingGameStart;
        case RuleFileHeader:
            return FileGameStart;
        case RuleGlyph:
            return NumericGlyph;
        case RuleBraceComment:
        case RuleLineComment:
        case RuleBracketComment:
        case RuleVariation:
        case RuleParenComment:
            return Comment;
        default:
            return EndOfInput;
    }
}

// `length` must leave a byte of tokenText for the terminator. With length 0 `s` may be null, so
// the copy is skipped.
void SetTokenText(const unsigned char* s, std::size_t length) {
    if (length > 0) std::memcpy(scanner.tokenText, s, length);
    scanner.tokenText[length] = 0;
    scanner.tokenLength = length;
}

MoveKind ReturnEndOfInput() {
    SetTokenText(nullptr, 0);
    return EndOfInput;
}

MoveKind NextTokenOf(ScanInput& in, bool structureOnly) {
    for (;;) {
        DiscardCommentRest(in);
        // After a tag or comment the next token is searched for among all rules even when only
        // structure is wanted. Skipped text does not end this state, as it leaves the flag
        // unchanged.
        bool structure = structureOnly && !in.afterTagOrComment;
        RuleMatch m = MatchToken(in, structure);
        if (m.rule == RuleNone) return ReturnEndOfInput();
        const unsigned char* s = in.buffer.data() + in.pos;
        long start = in.bufferOffset + static_cast<long>(in.pos);
        in.pos += m.length;
        in.atLineStart = s[m.length - 1] == '\n';
        if (IsSkippedRule(m.rule, s, m.length) || (structure && !IsStructureRule(m.rule))) continue;
        in.afterTagOrComment = m.rule == RuleTag || TokenOfRule(m.rule, s) == Comment;
        in.tokenOffset = start;
        SetTokenText(s, m.length);
        if (IsMoveRule(m.rule)) {
            // The analysis gets the copy in tokenText, not the bytes in the buffer.
            return AnalyseMoveText(m.rule, scanner.tokenText, scanner.tokenLength);
        }
        return TokenOfRule(m.rule, s);
    }
}

}  // namespace

void ResetScanner() {
    ClearInput(scanner.input);
    ClearInput(moveTextInput);
    scanner.scanPly = 0;
    scanner.skipMoveAnalysis = false;
    SetTokenText(nullptr, 0);
    std::memset(scanner.scannedMove, 0, sizeof scanner.scannedMove);
}

// Scanning starts at the file's current position. When that position cannot be told, offsets count
// from 0 at this point.
void ScanFromFile(std::FILE* file) {
    ScanInput& in = scanner.input;
    ClearInput(in);
    if (file == nullptr) return;
    in.file = file;
    long start = std::ftell(file);
    in.bufferOffset = in.tokenOffset = start < 0 ? 0 : start;
    in.exhausted = false;
}

// Goes back or forward within the bytes already buffered, without reading them again. With
// bufferOffset 1000 and 500 bytes held, offsets 1000 to 1500 qualify. A result of false leaves the
// scanning state unchanged, so the caller can seek and start afresh.
bool ScanFromHeldOffset(std::FILE* file, long offset) {
    ScanInput& in = scanner.input;
    if (file == nullptr || in.file != file) return false;
    // The file must stand just after the held text, where a fresh scan's reading would go on.
    const long heldEnd = in.bufferOffset + static_cast<long>(in.end);
    if (offset < in.bufferOffset || offset > heldEnd || std::ftell(file) != heldEnd) return false;
    // The end seen before may have moved on since (a file being appended to).
    if (in.exhausted && std::fseek(file, heldEnd, SEEK_SET) != 0) return false;
    in.pos = static_cast<std::size_t>(offset - in.bufferOffset);
    in.tokenOffset = offset;
    in.exhausted = false;
    // The given offset is taken to be the start of a line, which affects what the matcher finds
    // there.
    in.atLineStart = true;
    in.discardingComment = false;
    in.afterTagOrComment = false;
    return true;
}

// Copies the text into the input, so the caller's text need not outlive this call.
void ScanFromString(std::string_view text) {
    ScanInput& in = scanner.input;
    ClearInput(in);
    in.ownedText.assign(text);
    StartText(in, in.ownedText.data(), in.ownedText.size());
}

void ScanFromString(const char* text) {
    ScanFromString(std::string_view(text ? text : ""));
}

MoveKind NextGameToken() {
    return NextTokenOf(scanner.input, false);
}

MoveKind NextStructureToken() {
    return NextTokenOf(scanner.input, true);
}

// Returns the first token of `text`, as read at the given ply. The main input and scanPly come out
// unchanged, but the token text in `scanner` is overwritten. The text is not copied, since the
// input is cleared again before returning.
MoveKind ScanMoveText(int ply, std::string_view text) {
    int savedPly = scanner.scanPly;
    scanner.scanPly = ply;
    ClearInput(moveTextInput);
    StartText(moveTextInput, text.data(), text.size());
    MoveKind kind = NextTokenOf(moveTextInput, false);
    ClearInput(moveTextInput);
    scanner.scanPly = savedPly;
    return kind;
}

MoveKind ScanMoveText(int ply, const char* text) {
    return ScanMoveText(ply, std::string_view(text ? text : ""));
}

// The position of the first byte not yet consumed, which lies past the last token, whereas
// LastTokenOffset gives that token's start.
long ScanOffset() {
    return scanner.input.bufferOffset + static_cast<long>(scanner.input.pos);
}

long LastTokenOffset() {
    return scanner.input.tokenOffset;
}

}  // namespace pavlor
