// The lexical rules of game text, in priority order: where two rules match equally long texts
// the one listed first wins.
#pragma once

#include <cstddef>

namespace pavlor {

enum ScanRule : int {
    RuleNone = 0,
    RuleLongPieceMove,           // Ng1f3, P/e2-e4, Pe7e8=Q
    RuleCoordinateMove,          // e2e4, e2-e4, e7:e8Q
    RulePawnPush,                // e4, e8=Q, e8(N)
    RulePawnFileCapture,         // exd, ed, a-c, exde.p.
    RulePawnCapture,             // exd5, ed5, e:d6ep
    RulePieceMove,               // Nf3, Kxe2, Q-h5
    RuleDisambiguatedPieceMove,  // Nbd7, R1e2
    RuleLongCastling,            // O-O-O, 000 ...
    RuleShortCastling,           // O-O, 00 ...
    RuleDrop,                    // N@f3
    RuleResigns,                 // resigns
    RuleColourResigns,           // White resigns, b forfeits
    RuleColourDisconnects,       // Black disconnects
    RuleStalemate,               // stalemate
    RuleDrawSign,                // +-+
    RuleMate,                    // checkmate, mate
    RuleMateSign,                // ++
    RuleDrawByWords,             // Draw by repetition, draw agreed
    RuleDrawWord,                // Drawn (adjudication)
    RuleColourWins,              // White mates, Black wins on time
    RuleLoses,                   // loses on time
    RuleWhiteWinsScore,          // 1-0
    RuleBlackWinsScore,          // 0-1
    RuleDrawScore,               // 1/2-1/2
    RuleUnfinishedScore,         // *
    RuleMoveNumber,              // 1. before a move
    RuleTimeStamp,               // (1:23)
    RuleBracketDiagram,          // [-- ... --]
    RuleBraceDiagram,            // {-------------- ... --------------} at a line start
    RuleTag,                     // [Event "x"]
    RuleListingHeader,           // Zim Chess ... game
    RuleFileHeader,              // # Pavlor game file -- ... at a line start
    RuleGlyph,                   // $14
    RuleBraceComment,            // {...}
    RuleLineComment,             // ; to the end of the line
    RuleBracketComment,          // [...]
    RuleVariation,               // (... (...) ...)
    RuleParenComment,            // (..)
    RuleMailHeader,              // Subject: ... at a line start, with its continuation lines
    RuleWord,                    // any other word
    RuleCharacter,               // any other character
};

struct RuleMatch {
    ScanRule rule = RuleNone;
    std::size_t length = 0;
};

// The longest rule match at the start of text[0, size), size at least 1. needMore is set when a
// rule had to look at text[size] or beyond: a longer window could change the answer.
RuleMatch LongestRuleMatch(const unsigned char* text, std::size_t size, bool atLineStart,
                           bool& needMore);
// The same, always trying every rule; the reference LongestRuleMatch's shortcuts must agree with.
RuleMatch LongestRuleMatchByRules(const unsigned char* text, std::size_t size, bool atLineStart,
                                  bool& needMore);
// Texts that give no token: the scanner goes on after them.
bool IsSkippedRule(ScanRule rule, const unsigned char* text, std::size_t length);

struct TokenSearch {
    RuleMatch match;          // RuleNone when the window ran out first
    std::size_t start = 0;    // where the match starts; everything before it is skipped text
    bool atLineStart = true;  // the line-start state at start
    bool needMore = false;    // the match might change in a longer window
};

// Tags, move numbers and game headers: the tokens that start games.
bool IsStructureRule(ScanRule rule);

// Skips text that gives no token and matches the next token in text[0, size). With
// structureOnly, every token but those of the structure rules is skipped too, without telling
// which move a text is.
TokenSearch FindToken(const unsigned char* text, std::size_t size, bool atLineStart,
                      bool structureOnly);

}  // namespace pavlor
