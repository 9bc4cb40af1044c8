#include "chess/scanner_rules.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>

namespace pavlor {
namespace {

// A window of text. Reading at or past its end gives -1 and notes that more text was wanted.
class Text {
  public:
    Text(const unsigned char* s, std::size_t n) : s_(s), n_(n) {}
    int operator[](std::size_t i) const {
        if (i < n_) return s_[i];
        more_ = true;
        return -1;
    }
    std::size_t size() const { return n_; }
    const unsigned char* data() const { return s_; }
    bool more() const { return more_; }
    void WantMore() const { more_ = true; }

  private:
    const unsigned char* s_;
    std::size_t n_;
    mutable bool more_ = false;
};

constexpr std::size_t kNoMatch = 0;
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

enum CharClass : std::uint16_t {
    kFile = 1 << 0,
    kRank = 1 << 1,
    kDigit = 1 << 2,
    kLetter = 1 << 3,
    kSeparator = 1 << 4,
    kBlank = 1 << 5,
    kPromotion = 1 << 6,
    kPiece = 1 << 7,
    kOfficer = 1 << 8,
    kMoveStart = 1 << 9,  // may follow a move number
    kTagName = 1 << 10,
    kWord = 1 << 11,
    kDropPiece = 1 << 12,
    kContinuesWord = 1 << 13,  // some rule may run on through it after a word
    kPhraseStart = 1 << 14,    // a word starting with it may begin a phrase rule
};

constexpr bool Among(int c, const char* set) {
    for (; *set != 0; ++set) {
        if (static_cast<unsigned char>(*set) == c) return true;
    }
    return false;
}

constexpr std::uint16_t ClassOf(int c) {
    std::uint16_t k = 0;
    bool digit = c >= '0' && c <= '9';
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c >= 'a' && c <= 'h') k |= kFile;
    if (c >= '1' && c <= '8') k |= kRank;
    if (digit) k |= kDigit;
    if (letter) k |= kLetter;
    if (Among(c, "-:xX")) k |= kSeparator;
    if (Among(c, " \t\n\r")) k |= kBlank;
    if (Among(c, "RBNQKrbnqk")) k |= kPromotion;
    if (Among(c, "PNBRQKpnbrqk")) k |= kPiece;
    if (Among(c, "NBRQKnbrqk")) k |= kOfficer;
    if (Among(c, "BKNOPQRabcdefghknopqr")) k |= kMoveStart;
    if (digit || letter || Among(c, "_+#=-")) k |= kTagName;
    if (digit || letter || Among(c, "'-")) k |= kWord;
    if (Among(c, "PNBRQpnbrq")) k |= kDropPiece;
    if (Among(c, "=()@.:/")) k |= kContinuesWord;
    if (Among(c, "WwBbDdLlZz")) k |= kPhraseStart;
    return k;
}

constexpr std::array<std::uint16_t, 257> MakeClassTable() {
    std::array<std::uint16_t, 257> table{};
    for (int c = 0; c < 256; ++c) table[c + 1] = ClassOf(c);
    return table;
}

// Indexed by the character plus one, so that the -1 past the window has no class.
constexpr std::array<std::uint16_t, 257> kClasses = MakeClassTable();

bool Is(int c, std::uint16_t cls) {
    return (kClasses[c + 1] & cls) != 0;
}
bool IsFile(int c) {
    return Is(c, kFile);
}
bool IsRank(int c) {
    return Is(c, kRank);
}
bool IsDigit(int c) {
    return Is(c, kDigit);
}
bool IsAlnum(int c) {
    return Is(c, kDigit | kLetter);
}
bool IsSeparator(int c) {
    return Is(c, kSeparator);
}
bool IsWordChar(int c) {
    return Is(c, kWord);
}
bool IsBlank(int c) {
    return Is(c, kBlank);
}
bool IsPromotionLetter(int c) {
    return Is(c, kPromotion);
}
bool IsPieceLetter(int c) {
    return Is(c, kPiece);
}
bool IsOfficerLetter(int c) {
    return Is(c, kOfficer);
}
bool In(int c, const char* set) {
    return c > 0 && Among(c, set);
}

// Either case of the first letter; lower is the word in lower case.
bool CapitalisedAt(const Text& t, std::size_t i, const char* lower) {
    if ((t[i] | 0x20) != lower[0]) return false;
    for (std::size_t k = 1; lower[k] != 0; ++k) {
        if (t[i + k] != lower[k]) return false;
    }
    return true;
}

bool LiteralAt(const Text& t, std::size_t i, const char* literal) {
    for (std::size_t k = 0; literal[k] != 0; ++k) {
        if (t[i + k] != static_cast<unsigned char>(literal[k])) return false;
    }
    return true;
}

// Either case of the first letter, the rest all upper or all lower case (Zim, ZIM, zIM, zim).
bool WordCasesAt(const Text& t, std::size_t i, const char* lower) {
    if ((t[i] | 0x20) != lower[0]) return false;
    bool upper = t[i + 1] == (lower[1] & ~0x20);
    for (std::size_t k = 1; lower[k] != 0; ++k) {
        int want = upper ? (lower[k] & ~0x20) : lower[k];
        if (t[i + k] != want) return false;
    }
    return true;
}

std::size_t Find(const Text& t, std::size_t from, unsigned char c) {
    if (from < t.size()) {
        const void* hit = std::memchr(t.data() + from, c, t.size() - from);
        if (hit != nullptr) return static_cast<const unsigned char*>(hit) - t.data();
    }
    t.WantMore();
    return kNotFound;
}

// The index of the newline ending the line, or the window's size when there is none in it.
std::size_t LineEnd(const Text& t, std::size_t from) {
    std::size_t nl = Find(t, from, '\n');
    return nl == kNotFound ? t.size() : nl;
}

// The last occurrence of c in [from, lineEnd), or kNotFound.
std::size_t LastOnLine(const Text& t, std::size_t from, unsigned char c) {
    std::size_t end = LineEnd(t, from);
    for (std::size_t i = end; i > from; --i) {
        if (t.data()[i - 1] == c) return i - 1;
    }
    return kNotFound;
}

std::size_t Square(const Text& t, std::size_t i) {
    return IsFile(t[i]) && IsRank(t[i + 1]) ? i + 2 : kNoMatch;
}

// Optional '=', optional '(', a piece letter, optional ')'.
std::size_t Promotion(const Text& t, std::size_t i) {
    std::size_t j = i;
    if (t[j] == '=') ++j;
    if (t[j] == '(') ++j;
    if (!IsPromotionLetter(t[j])) return i;
    ++j;
    return t[j] == ')' ? j + 1 : j;
}

std::size_t EnPassantSuffix(const Text& t, std::size_t i) {
    if (t[i] != 'e') return i;
    if (t[i + 1] == 'p') return i + 2;
    return LiteralAt(t, i + 1, ".p.") ? i + 4 : i;
}

// Two squares with an optional separator between them, from i.
std::size_t SquarePair(const Text& t, std::size_t i) {
    std::size_t j = Square(t, i);
    if (j == kNoMatch) return kNoMatch;
    if (IsSeparator(t[j])) ++j;
    return Square(t, j);
}

std::size_t LongPieceMove(const Text& t) {
    if (!IsPieceLetter(t[0])) return kNoMatch;
    std::size_t j = SquarePair(t, t[1] == '/' ? 2 : 1);
    return j == kNoMatch ? kNoMatch : Promotion(t, j);
}

std::size_t CoordinateMove(const Text& t) {
    std::size_t j = SquarePair(t, 0);
    return j == kNoMatch ? kNoMatch : Promotion(t, j);
}

std::size_t PawnPush(const Text& t) {
    std::size_t j = Square(t, 0);
    return j == kNoMatch ? kNoMatch : Promotion(t, j);
}

std::size_t PawnFileCapture(const Text& t) {
    if (!IsFile(t[0])) return kNoMatch;
    std::size_t j;
    if (IsSeparator(t[1]) && IsFile(t[2])) {
        j = 3;
    } else if (IsFile(t[1]) && (t[1] - t[0] == 1 || t[0] - t[1] == 1)) {
        j = 2;
    } else {
        return kNoMatch;
    }
    return EnPassantSuffix(t, Promotion(t, j));
}

std::size_t PawnCapture(const Text& t) {
    if (!IsFile(t[0])) return kNoMatch;
    std::size_t j = Square(t, In(t[1], ":xX") ? 2 : 1);
    return j == kNoMatch ? kNoMatch : EnPassantSuffix(t, Promotion(t, j));
}

std::size_t PieceMove(const Text& t) {
    if (!IsOfficerLetter(t[0])) return kNoMatch;
    return Square(t, IsSeparator(t[1]) ? 2 : 1);
}

std::size_t DisambiguatedPieceMove(const Text& t) {
    if (!IsOfficerLetter(t[0]) || !(IsFile(t[1]) || IsRank(t[1]))) return kNoMatch;
    return Square(t, IsSeparator(t[2]) ? 3 : 2);
}

std::size_t Castling(const Text& t, const char* const* forms) {
    for (std::size_t k = 0; forms[k] != nullptr; ++k) {
        if (LiteralAt(t, 0, forms[k])) return std::strlen(forms[k]);
    }
    return kNoMatch;
}

const char* const kLongCastlings[] = {"O-O-O",
                                      "OOO",
                                      "o-o-o",
                                      "ooo",
                                      "0-0-0",
                                      "000",
                                      "0\x96"
                                      "0\x96"
                                      "0",
                                      nullptr};
const char* const kShortCastlings[] = {"O-O",
                                       "OO",
                                       "o-o",
                                       "oo",
                                       "0-0",
                                       "00",
                                       "0\x96"
                                       "0",
                                       nullptr};

std::size_t Drop(const Text& t) {
    if (!Is(t[0], kDropPiece) || t[1] != '@') return kNoMatch;
    return Square(t, 2);
}

// Optional "s" or "ed" after i.
std::size_t VerbEnding(const Text& t, std::size_t i) {
    if (t[i] == 's') return i + 1;
    return t[i] == 'e' && t[i + 1] == 'd' ? i + 2 : i;
}

std::size_t Resigns(const Text& t) {
    return CapitalisedAt(t, 0, "resign") ? VerbEnding(t, 6) : kNoMatch;
}

// W, w, White, white, B, b, Black, black and the space after it; the index after the space.
std::size_t ColourAndSpace(const Text& t) {
    std::size_t n;
    if ((t[0] | 0x20) == 'w') {
        n = CapitalisedAt(t, 0, "white") ? 5 : 1;
    } else if ((t[0] | 0x20) == 'b') {
        n = CapitalisedAt(t, 0, "black") ? 5 : 1;
    } else {
        return kNoMatch;
    }
    return t[n] == ' ' ? n + 1 : kNoMatch;
}

std::size_t ColourResigns(const Text& t) {
    std::size_t i = ColourAndSpace(t);
    if (i == kNoMatch) return kNoMatch;
    if (CapitalisedAt(t, i, "forfeit")) return VerbEnding(t, i + 7);
    if (CapitalisedAt(t, i, "resign")) return VerbEnding(t, i + 6);
    return kNoMatch;
}

std::size_t ColourDisconnects(const Text& t) {
    std::size_t i = ColourAndSpace(t);
    if (i == kNoMatch || !CapitalisedAt(t, i, "disconnect")) return kNoMatch;
    std::size_t j = VerbEnding(t, i + 10);
    return j == i + 10 ? kNoMatch : j;
}

std::size_t StalemateWord(const Text& t) {
    return CapitalisedAt(t, 0, "stalemate") ? 9 : kNoMatch;
}

std::size_t DrawSign(const Text& t) {
    return LiteralAt(t, 0, "+-+") ? 3 : kNoMatch;
}

std::size_t MateWord(const Text& t) {
    std::size_t i = CapitalisedAt(t, 0, "check") ? 5 : 0;
    return CapitalisedAt(t, i, "mate") ? i + 4 : kNoMatch;
}

std::size_t MateSign(const Text& t) {
    return LiteralAt(t, 0, "++") ? 2 : kNoMatch;
}

// Draw or Drawn, either case of the D; the index after it.
std::size_t DrawStem(const Text& t) {
    if (!CapitalisedAt(t, 0, "draw")) return kNoMatch;
    return t[4] == 'n' ? 5 : 4;
}

std::size_t DrawByWords(const Text& t) {
    std::size_t i = DrawStem(t);
    if (i == kNoMatch || t[i] != ' ') return kNoMatch;
    ++i;
    std::size_t r = LiteralAt(t, i, "by ") ? i + 3 : i;
    if (CapitalisedAt(t, r, "repetition")) return r + 10;
    if (CapitalisedAt(t, i, "agreement")) return i + 9;
    if (CapitalisedAt(t, i, "agreed")) return i + 6;
    return kNoMatch;
}

std::size_t DrawWord(const Text& t) {
    std::size_t i = DrawStem(t);
    if (i == kNoMatch) return kNoMatch;
    if (t[i] != ' ' || t[i + 1] != '(') return i;
    std::size_t close = LastOnLine(t, i + 2, ')');
    return close == kNotFound ? i : close + 1;
}

std::size_t ColourWins(const Text& t) {
    std::size_t i = ColourAndSpace(t);
    if (i == kNoMatch) return kNoMatch;
    if (CapitalisedAt(t, i, "mate")) return VerbEnding(t, i + 4);
    if ((t[i] | 0x20) == 'w' && In(t[i + 1], "io") && t[i + 2] == 'n') return LineEnd(t, i + 3);
    return kNoMatch;
}

std::size_t Loses(const Text& t) {
    if ((t[0] | 0x20) != 'l' || t[1] != 'o' || t[2] != 's' || !In(t[3], "est")) return kNoMatch;
    return LineEnd(t, 4);
}

// The braced text and single space that may stand before a score ({White resigns} 1-0): the
// index of the score, 0 without a prefix, kNotFound when the prefix is malformed.
std::size_t ScorePrefix(const Text& t) {
    if (t[0] != '{') return 0;
    for (std::size_t i = 1;; ++i) {
        int c = t[i];
        if (c == '}') return t[i + 1] == ' ' ? i + 2 : kNotFound;
        if (c == '\n' || c < 0) return kNotFound;
    }
}

// A parenthesised or braced text after a score, with an optional space before it, to the last
// closing character on the line.
std::size_t ScoreSuffix(const Text& t, std::size_t i) {
    std::size_t k = t[i] == ' ' ? i + 1 : i;
    int open = t[k];
    if (open != '(' && open != '{') return i;
    std::size_t close = LastOnLine(t, k + 1, open == '(' ? ')' : '}');
    return close == kNotFound ? i : close + 1;
}

// a, separator, b with no spaces or one space on each side of the separator.
std::size_t ScorePair(const Text& t, std::size_t i, int a, int b, const char* separators) {
    if (t[i] != a) return kNoMatch;
    if (In(t[i + 1], separators) && t[i + 2] == b) return i + 3;
    if (t[i + 1] == ' ' && In(t[i + 2], separators) && t[i + 3] == ' ' && t[i + 4] == b) {
        return i + 5;
    }
    return kNoMatch;
}

std::size_t Half(const Text& t, std::size_t i) {
    return ScorePair(t, i, '1', '2', "/");
}

std::size_t DrawScoreCore(const Text& t, std::size_t i) {
    std::size_t j = Half(t, i);
    if (j == kNoMatch) return kNoMatch;
    std::size_t k = t[j] == ' ' ? j + 1 : j;
    if (!In(t[k], "-:")) return j;
    ++k;
    if (t[k] == ' ') ++k;
    std::size_t second = Half(t, k);
    return second == kNoMatch ? j : second;
}

template <typename Core>
std::size_t Score(const Text& t, Core core) {
    std::size_t i = ScorePrefix(t);
    if (i == kNotFound) return kNoMatch;
    std::size_t j = core(t, i);
    return j == kNoMatch ? kNoMatch : ScoreSuffix(t, j);
}

std::size_t WhiteWinsScore(const Text& t) {
    return Score(t, [](const Text& s, std::size_t i) { return ScorePair(s, i, '1', '0', "-/:"); });
}
std::size_t BlackWinsScore(const Text& t) {
    return Score(t, [](const Text& s, std::size_t i) { return ScorePair(s, i, '0', '1', "-/:"); });
}
std::size_t DrawScore(const Text& t) {
    return Score(t, DrawScoreCore);
}
std::size_t UnfinishedScore(const Text& t) {
    return Score(t, [](const Text& s, std::size_t i) { return s[i] == '*' ? i + 1 : kNoMatch; });
}

std::size_t MoveNumber(const Text& t) {
    if (t[0] < '1' || t[0] > '9') return kNoMatch;
    std::size_t n = 1;
    while (IsDigit(t[n])) ++n;
    std::size_t k = t[n] == '.' ? n + 1 : n;
    while (IsBlank(t[k])) ++k;
    return Is(t[k], kMoveStart) ? n : kNoMatch;
}

std::size_t TimeStamp(const Text& t) {
    int close = t[0] == '(' ? ')' : t[0] == '{' ? '}' : 0;
    if (close == 0 || !IsDigit(t[1])) return kNoMatch;
    std::size_t i = 2;
    while (IsDigit(t[i])) ++i;
    if (t[i] != ':' || !IsDigit(t[i + 1]) || !IsDigit(t[i + 2]) || t[i + 3] != close) {
        return kNoMatch;
    }
    return i + 4;
}

std::size_t BracketDiagram(const Text& t) {
    if (t[0] != '[' || t[1] != '-' || t[2] != '-') return kNoMatch;
    std::size_t close = Find(t, 3, ']');
    if (close == kNotFound || close < 5) return kNoMatch;
    return t[close - 1] == '-' && t[close - 2] == '-' ? close + 1 : kNoMatch;
}

bool HyphensAt(const Text& t, std::size_t i, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        if (t[i + k] != '-') return false;
    }
    return true;
}

std::size_t BraceDiagram(const Text& t) {
    constexpr std::size_t kRule = 14;
    if (t[0] != '{' || !HyphensAt(t, 1, kRule) || t[kRule + 1] != '\n') return kNoMatch;
    std::size_t close = Find(t, kRule + 2, '}');
    if (close == kNotFound || close < 2 * (kRule + 1) + 1) return kNoMatch;
    if (t[close - kRule - 1] != '\n' || !HyphensAt(t, close - kRule, kRule)) return kNoMatch;
    return t[close + 1] == '\n' ? close + 1 : kNoMatch;
}

std::size_t SkipBlanks(const Text& t, std::size_t i) {
    while (IsBlank(t[i])) ++i;
    return i;
}

bool IsTagNameChar(int c) {
    return Is(c, kTagName);
}

// After the value's closing quote at q: blanks and ']'.
std::size_t TagEnd(const Text& t, std::size_t q) {
    std::size_t i = SkipBlanks(t, q + 1);
    return t[i] == ']' ? i + 1 : kNoMatch;
}

// A value may also hold quotes escaped with a backslash; the longer reading wins.
std::size_t EscapedValueEnd(const Text& t, std::size_t i) {
    for (;;) {
        int c = t[i];
        if (c < 0) return kNotFound;
        if (c == '"') return i;
        i += c == '\\' ? 2 : 1;
    }
}

std::size_t Tag(const Text& t) {
    if (t[0] != '[') return kNoMatch;
    std::size_t i = SkipBlanks(t, 1);
    if (!IsAlnum(t[i])) return kNoMatch;
    while (IsTagNameChar(t[i])) ++i;
    i = SkipBlanks(t, i);
    if (t[i] != '"') return kNoMatch;
    std::size_t q = Find(t, i + 1, '"');
    if (q == kNotFound) return kNoMatch;
    std::size_t plain = TagEnd(t, q);
    if (std::memchr(t.data() + i + 1, '\\', q - i - 1) == nullptr) return plain;
    std::size_t e = EscapedValueEnd(t, i + 1);
    std::size_t escaped = e == kNotFound || e == q ? kNoMatch : TagEnd(t, e);
    return escaped != kNoMatch && escaped > plain ? escaped : plain;
}

std::size_t ListingHeader(const Text& t) {
    if (!WordCasesAt(t, 0, "zim")) return kNoMatch;
    std::size_t i = t[3] == ' ' ? 4 : 3;
    if (!WordCasesAt(t, i, "chess")) return kNoMatch;
    i += 5;
    std::size_t end = LineEnd(t, i);
    for (std::size_t k = end; k >= i + 4; --k) {
        if (WordCasesAt(t, k - 4, "game")) return k;
    }
    return kNoMatch;
}

std::size_t FileHeader(const Text& t) {
    if (!In(t[0], "#%;") || t[1] != ' ') return kNoMatch;
    std::size_t i = 2;
    for (int c = t[i]; c != ' '; c = t[++i]) {
        if (c == '\n' || c < 0) return kNoMatch;
    }
    ++i;
    if (!LiteralAt(t, i, "game file") && !LiteralAt(t, i, "position file")) return kNoMatch;
    std::size_t nl = Find(t, i, '\n');
    return nl == kNotFound ? kNoMatch : nl;
}

std::size_t Glyph(const Text& t) {
    if (t[0] != '$' || !IsDigit(t[1])) return kNoMatch;
    std::size_t i = 2;
    while (IsDigit(t[i])) ++i;
    return i;
}

std::size_t Enclosed(const Text& t, int open, unsigned char close) {
    if (t[0] != open) return kNoMatch;
    std::size_t c = Find(t, 1, close);
    return c == kNotFound ? kNoMatch : c + 1;
}

std::size_t BraceComment(const Text& t) {
    return Enclosed(t, '{', '}');
}
std::size_t BracketComment(const Text& t) {
    return Enclosed(t, '[', ']');
}

std::size_t LineComment(const Text& t) {
    if (t[0] != ';') return kNoMatch;
    std::size_t nl = Find(t, 1, '\n');
    return nl == kNotFound ? kNoMatch : nl;
}

// Balanced parentheses holding at least one inner group; groups may nest to any depth.
std::size_t Variation(const Text& t) {
    if (t[0] != '(') return kNoMatch;
    int depth = 1;
    bool inner = false;
    for (std::size_t i = 1;; ++i) {
        int c = t[i];
        if (c < 0) return kNoMatch;
        if (c == '(') {
            ++depth;
            inner = true;
        } else if (c == ')' && --depth == 0) {
            return inner ? i + 1 : kNoMatch;
        }
    }
}

std::size_t ParenComment(const Text& t) {
    if (t[0] != '(') return kNoMatch;
    std::size_t close = Find(t, 1, ')');
    return close == kNotFound || close < 3 ? kNoMatch : close + 1;
}

std::size_t MailHeader(const Text& t) {
    if (!(IsAlnum(t[0]) || t[0] == '-')) return kNoMatch;
    std::size_t i = 1;
    while (IsAlnum(t[i]) || t[i] == '-') ++i;
    if (t[i] != ':' || t[i + 1] != ' ') return kNoMatch;
    std::size_t end = LineEnd(t, i + 2);
    while (t[end] == '\n' && (t[end + 1] == ' ' || t[end + 1] == '\t')) end = LineEnd(t, end + 2);
    return end;
}

std::size_t Word(const Text& t) {
    std::size_t i = 0;
    while (IsWordChar(t[i])) ++i;
    return i;
}

using Matcher = std::size_t (*)(const Text&);

struct RuleEntry {
    ScanRule rule;
    Matcher match;
    const char* firsts;  // the characters the rule's text can start with; nullptr: any word char
    bool lineStartOnly;
};

std::size_t LongCastling(const Text& t) {
    return Castling(t, kLongCastlings);
}
std::size_t ShortCastling(const Text& t) {
    return Castling(t, kShortCastlings);
}

constexpr const char* kFiles = "abcdefgh";
constexpr const char* kPieces = "PNBRQKpnbrqk";
constexpr const char* kOfficers = "NBRQKnbrqk";
constexpr const char* kColours = "WwBb";

constexpr RuleEntry kRules[] = {
    {RuleLongPieceMove, LongPieceMove, kPieces, false},
    {RuleCoordinateMove, CoordinateMove, kFiles, false},
    {RulePawnPush, PawnPush, kFiles, false},
    {RulePawnFileCapture, PawnFileCapture, kFiles, false},
    {RulePawnCapture, PawnCapture, kFiles, false},
    {RulePieceMove, PieceMove, kOfficers, false},
    {RuleDisambiguatedPieceMove, DisambiguatedPieceMove, kOfficers, false},
    {RuleLongCastling, LongCastling, "Oo0", false},
    {RuleShortCastling, ShortCastling, "Oo0", false},
    {RuleDrop, Drop, "PNBRQpnbrq", false},
    {RuleResigns, Resigns, "Rr", false},
    {RuleColourResigns, ColourResigns, kColours, false},
    {RuleColourDisconnects, ColourDisconnects, kColours, false},
    {RuleStalemate, StalemateWord, "Ss", false},
    {RuleDrawSign, DrawSign, "+", false},
    {RuleMate, MateWord, "CcMm", false},
    {RuleMateSign, MateSign, "+", false},
    {RuleDrawByWords, DrawByWords, "Dd", false},
    {RuleDrawWord, DrawWord, "Dd", false},
    {RuleColourWins, ColourWins, kColours, false},
    {RuleLoses, Loses, "Ll", false},
    {RuleWhiteWinsScore, WhiteWinsScore, "{1", false},
    {RuleBlackWinsScore, BlackWinsScore, "{0", false},
    {RuleDrawScore, DrawScore, "{1", false},
    {RuleUnfinishedScore, UnfinishedScore, "{*", false},
    {RuleMoveNumber, MoveNumber, "123456789", false},
    {RuleTimeStamp, TimeStamp, "({", false},
    {RuleBracketDiagram, BracketDiagram, "[", false},
    {RuleBraceDiagram, BraceDiagram, "{", true},
    {RuleTag, Tag, "[", false},
    {RuleListingHeader, ListingHeader, "Zz", false},
    {RuleFileHeader, FileHeader, "#%;", true},
    {RuleGlyph, Glyph, "$", false},
    {RuleBraceComment, BraceComment, "{", false},
    {RuleLineComment, LineComment, ";", false},
    {RuleBracketComment, BracketComment, "[", false},
    {RuleVariation, Variation, "(", false},
    {RuleParenComment, ParenComment, "(", false},
    {RuleMailHeader, MailHeader, nullptr, true},
    {RuleWord, Word, nullptr, false},
};

constexpr std::size_t kRuleCount = sizeof(kRules) / sizeof(kRules[0]);
static_assert(kRuleCount < 64);

// For every first byte, the rules (bit k: kRules[k]) whose text can start with it; the line-start
// rules are kept apart.
struct FirstByteTable {
    std::array<std::uint64_t, 256> anywhere{};
    std::array<std::uint64_t, 256> lineStart{};
    // [at a line start][c]: no rule starts with c there.
    bool unmatched[2][256] = {};
    // No rule starts with c in the middle of a line, and it is no newline.
    bool skippedMidLine[256] = {};
    FirstByteTable() {
        for (std::size_t k = 0; k < kRuleCount; ++k) {
            for (int c = 1; c < 256; ++c) {
                bool starts = kRules[k].firsts ? In(c, kRules[k].firsts) : IsWordChar(c);
                if (!starts) continue;
                (kRules[k].lineStartOnly ? lineStart : anywhere)[c] |= std::uint64_t{1} << k;
            }
        }
        for (int c = 0; c < 256; ++c) {
            lineStart[c] |= anywhere[c];
            unmatched[0][c] = anywhere[c] == 0;
            unmatched[1][c] = lineStart[c] == 0;
            skippedMidLine[c] = unmatched[0][c] && c != '\n';
        }
    }
};

const FirstByteTable kFirstBytes;

// Words a rule may run on from into a phrase (White resigns, Draw agreed, loses on time, Zim ...).
bool StartsPhrase(const Text& t, std::size_t w, int after) {
    int c0 = t[0] | 0x20;
    if (c0 == 'l') return Loses(t) != kNoMatch;
    if (c0 == 'z') return true;
    if (after != ' ') return false;
    if (c0 == 'w') return w == 1 || (w == 5 && CapitalisedAt(t, 0, "white"));
    if (c0 == 'b') return w == 1 || (w == 5 && CapitalisedAt(t, 0, "black"));
    if (c0 == 'd') return (w == 4 || w == 5) && DrawStem(t) == w;
    return false;
}

bool IsPlainSeparator(int c) {
    return c == '-' || c == 'x' || c == 'X';
}

// The move rule taking exactly the word s[0, w), which holds only word characters; RuleNone when
// there is none. Mirrors the move matchers for texts without '=', '(', ')', ':', '/' or '@'.
class WordMove {
  public:
    WordMove(const unsigned char* s, std::size_t w) : s_(s), w_(w) {}

    ScanRule Rule() const {
        int c0 = s_[0];
        if (Is(c0, kPiece) && w_ >= 5 && Ends(Promoted(Pair(1)))) return RuleLongPieceMove;
        if (Is(c0, kFile)) {
            ScanRule pawn = PawnRule();
            if (pawn != RuleNone) return pawn;
        }
        if (Is(c0, kOfficer) && w_ <= 5) {
            if (w_ <= 4 && Ends(Sq(IsPlainSeparator(At(1)) ? 2 : 1))) return RulePieceMove;
            if ((IsFile(At(1)) || IsRank(At(1))) && Ends(Sq(IsPlainSeparator(At(2)) ? 3 : 2))) {
                return RuleDisambiguatedPieceMove;
            }
        }
        if (c0 == 'O' || c0 == 'o' || c0 == '0') return CastlingRule();
        return RuleNone;
    }

  private:
    static constexpr std::size_t kFail = static_cast<std::size_t>(-1);

    ScanRule PawnRule() const {
        if (w_ >= 4 && Ends(Promoted(Pair(0)))) return RuleCoordinateMove;
        if (w_ <= 3 && Ends(Promoted(Sq(0)))) return RulePawnPush;
        if (Ends(EnPassant(Promoted(FileCapture())))) return RulePawnFileCapture;
        if (w_ >= 3 && Ends(EnPassant(Promoted(Sq(At(1) == 'x' || At(1) == 'X' ? 2 : 1))))) {
            return RulePawnCapture;
        }
        return RuleNone;
    }

    ScanRule CastlingRule() const {
        if (IsCastling("O-O-O", "OOO") || IsCastling("o-o-o", "ooo") ||
            IsCastling("0-0-0", "000")) {
            return RuleLongCastling;
        }
        if (IsCastling("O-O", "OO") || IsCastling("o-o", "oo") || IsCastling("0-0", "00")) {
            return RuleShortCastling;
        }
        return RuleNone;
    }

    // Reading stops at the first character that does not fit, at the latest at s_[w_], the
    // character after the word, which lies inside the window and fits no move.
    int At(std::size_t i) const { return s_[i]; }
    bool Ends(std::size_t j) const { return j == w_; }
    std::size_t Sq(std::size_t i) const {
        return i != kFail && IsFile(At(i)) && IsRank(At(i + 1)) ? i + 2 : kFail;
    }
    std::size_t Pair(std::size_t i) const {
        std::size_t j = Sq(i);
        if (j == kFail) return kFail;
        return Sq(IsPlainSeparator(At(j)) ? j + 1 : j);
    }
    std::size_t Promoted(std::size_t j) const {
        return j != kFail && IsPromotionLetter(At(j)) ? j + 1 : j;
    }
    std::size_t EnPassant(std::size_t j) const {
        return j != kFail && At(j) == 'e' && At(j + 1) == 'p' ? j + 2 : j;
    }
    std::size_t FileCapture() const {
        int a = s_[0], b = At(1);
        if (IsPlainSeparator(b) && IsFile(At(2))) return 3;
        return IsFile(b) && (b - a == 1 || a - b == 1) ? 2 : kFail;
    }
    bool IsCastling(const char* hyphened, const char* closed) const {
        return Equals(hyphened) || Equals(closed);
    }
    bool Equals(const char* text) const {
        std::size_t n = std::strlen(text);
        return n == w_ && std::memcmp(s_, text, n) == 0;
    }

    const unsigned char* s_;
    std::size_t w_;
};

// A word ending before a character no rule goes on with: the first rule taking exactly the word.
ScanRule WordRule(const Text& t, std::size_t w) {
    ScanRule move = WordMove(t.data(), w).Rule();
    if (move != RuleNone) return move;
    if (Resigns(t) == w) return RuleResigns;
    if (StalemateWord(t) == w) return RuleStalemate;
    if (MateWord(t) == w) return RuleMate;
    if (DrawWord(t) == w) return RuleDrawWord;
    return RuleWord;
}

bool QuickWord(const Text& t, bool classify, RuleMatch& m) {
    const unsigned char* s = t.data();
    std::size_t n = t.size(), w = 1;
    while (w < n && IsWordChar(s[w])) ++w;
    if (w == n) return false;
    int after = s[w];
    if (Is(after, kContinuesWord)) return false;
    if (Is(s[0], kPhraseStart) && StartsPhrase(t, w, after)) return false;
    m = {classify ? WordRule(t, w) : RuleWord, w};
    return true;
}

// A number other than 1 before its dot: skipped whichever rule takes it.
bool QuickNumber(const Text& t, RuleMatch& m) {
    std::size_t d = 1;
    while (IsDigit(t[d])) ++d;
    if (t[d] != '.' || (d == 1 && t[0] == '1')) return false;
    m = {RuleWord, d};
    return true;
}

bool QuickBrace(const Text& t, bool atLineStart, RuleMatch& m) {
    if (IsDigit(t[1]) || (atLineStart && t[1] == '-')) return false;
    std::size_t close = Find(t, 1, '}');
    if (close == kNotFound) return false;
    if (t[close + 1] == ' ' && In(t[close + 2], "10*")) return false;
    m = {RuleBraceComment, close + 1};
    return true;
}

bool QuickBracket(const Text& t, RuleMatch& m) {
    if (t[1] == '-') return false;
    std::size_t length = Tag(t);
    m = length != kNoMatch ? RuleMatch{RuleTag, length}
                           : RuleMatch{RuleBracketComment, BracketComment(t)};
    return m.length != kNoMatch;
}

// The common tokens, decided from a few bytes; false leaves the choice to the whole rule set.
bool QuickMatch(const Text& t, bool atLineStart, bool classifyWords, RuleMatch& m) {
    int c0 = t[0];
    bool decided = false;
    if (Is(c0, kLetter)) {
        decided = QuickWord(t, classifyWords, m);
    } else if (c0 >= '1' && c0 <= '9') {
        decided = QuickNumber(t, m);
    } else if (c0 == '{') {
        decided = QuickBrace(t, atLineStart, m);
    } else if (c0 == '[') {
        decided = QuickBracket(t, m);
    }
    return decided && !t.more();
}

}  // namespace

RuleMatch LongestRuleMatchByRules(const unsigned char* text, std::size_t size, bool atLineStart,
                                  bool& needMore) {
    Text t(text, size);
    std::uint64_t candidates =
        (atLineStart ? kFirstBytes.lineStart : kFirstBytes.anywhere)[text[0]];
    RuleMatch best;
    while (candidates != 0) {
        int k = __builtin_ctzll(candidates);
        candidates &= candidates - 1;
        std::size_t length = kRules[k].match(t);
        if (length > best.length) best = {kRules[k].rule, length};
    }
    if (best.length == 0) best = {RuleCharacter, 1};
    needMore = t.more();
    return best;
}

RuleMatch LongestRuleMatch(const unsigned char* text, std::size_t size, bool atLineStart,
                           bool& needMore) {
    RuleMatch m;
    if (QuickMatch(Text(text, size), atLineStart, true, m)) {
        needMore = false;
        return m;
    }
    return LongestRuleMatchByRules(text, size, atLineStart, needMore);
}

bool IsSkippedRule(ScanRule rule, const unsigned char* text, std::size_t length) {
    switch (rule) {
        case RuleMoveNumber:
            return length != 1 || text[0] != '1';
        case RuleMailHeader:
        case RuleWord:
        case RuleCharacter:
            return true;
        default:
            return false;
    }
}

// The characters before the next one that starts a rule.
std::size_t SkipUnmatched(const unsigned char* text, std::size_t size, bool& atLineStart) {
    std::size_t i = 0;
    if (atLineStart) {
        while (i < size && kFirstBytes.unmatched[1][text[i]] && text[i] == '\n') ++i;
        if (i < size && !kFirstBytes.unmatched[1][text[i]]) return i;
    }
    for (;;) {
        while (i < size && kFirstBytes.skippedMidLine[text[i]]) ++i;
        if (i == size || text[i] != '\n') break;
        // Past a newline the line-start rules apply.
        ++i;
        while (i < size && text[i] == '\n') ++i;
        if (i < size && !kFirstBytes.unmatched[1][text[i]]) {
            atLineStart = true;
            return i;
        }
    }
    if (i > 0) atLineStart = text[i - 1] == '\n';
    return i;
}

enum MovetextByte : std::uint8_t { kStopByte, kSkipByte, kNumberByte, kWordByte, kPhraseByte };

struct MovetextTable {
    MovetextByte kind[256] = {};
    constexpr MovetextTable(const FirstByteTable& first) {
        for (int c = 0; c < 256; ++c) {
            if (first.skippedMidLine[c])
                kind[c] = kSkipByte;
            else if (c >= '1' && c <= '9')
                kind[c] = kNumberByte;
            else if (Is(c, kLetter))
                kind[c] = Is(c, kPhraseStart) ? kPhraseByte : kWordByte;
        }
    }
};

#if defined(__SSE2__)
// How much of the sixteen bytes at p the loop below would pass over as they are, from a token
// boundary to one: letters, digits, blanks, dots and check marks, up to the last blank or dot
// before anything else, and up to the first word the loop stops at (a move number 1, a number
// without its dot, a word before a dot, a word that may begin a phrase).
unsigned PlainPrefix(const unsigned char* p, bool lineStart) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto bits = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    auto is = [&](char c) { return bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))); };
    // Bytes of 0x80 and above compare as negative and fall outside both ranges.
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    unsigned letter = bits(_mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1))));
    unsigned digit = bits(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
    unsigned newline = is('\n'), plus = is('+');
    unsigned separator = is(' ') | is('\r') | is('.') | newline;
    unsigned other = ~(letter | digit | separator | plus) & 0xFFFF;
    unsigned plainRun = other ? (1u << __builtin_ctz(other)) - 1 : 0xFFFF;
    separator &= plainRun;
    if (separator == 0) return 0;
    unsigned length = 32 - static_cast<unsigned>(__builtin_clz(separator));
    unsigned within = (1u << length) - 1;
    // A check mark right after a line end would start a token of the line-start rules.
    unsigned lineStarts = ((newline << 1) | (lineStart ? 1u : 0u)) & plus & within;
    if (lineStarts) length = static_cast<unsigned>(__builtin_ctz(lineStarts));
    // Words as bit masks: their starts, the bytes of the words that start with a digit, and the
    // bytes right after each word.
    unsigned word = letter | digit;
    unsigned starts = word & ~(word << 1) & 0xFFFF;
    unsigned numberStarts = starts & digit, wordStarts = starts & letter;
    unsigned number = numberStarts;
    for (unsigned run = word, shift = 1; shift < 16; shift *= 2) {
        number |= (number << shift) & run;
        run &= run << shift;
    }
    number &= 0xFFFF;
    unsigned afterNumber = (number << 1) & ~word & 0xFFFF;
    unsigned afterWord = ((word & ~number) << 1) & ~word & 0xFFFF;
    unsigned dot = is('.');
    unsigned length1 = ~(word >> 1);
    unsigned length4 = (word >> 1) & (word >> 2) & (word >> 3) & ~(word >> 4);
    unsigned length5 = (word >> 1) & (word >> 2) & (word >> 3) & (word >> 4) & ~(word >> 5);
    unsigned stops = (numberStarts & is('0')) | (number & letter) | (afterNumber & ~dot) |
                     (numberStarts & is('1') & length1) | (afterWord & dot);
    // Letters compared in lower case: only the two cases of a letter give the same byte.
    auto isLetter = [&](char c) { return bits(_mm_cmpeq_epi8(lower, _mm_set1_epi8(c))); };
    stops |= wordStarts & (isLetter('l') | isLetter('z'));
    stops |= wordStarts & (isLetter('b') | isLetter('w')) & (length1 | length5);
    // Only "draw" and "drawn" (either case first) start a phrase among the words of a d.
    unsigned drawStem = isLetter('d') & (is('r') >> 1) & (is('a') >> 2) & (is('w') >> 3);
    stops |= wordStarts & drawStem & (length4 | length5);
    stops &= (1u << length) - 1;
    if (stops == 0) return length;
    // The loop stops at the start of the word that holds the first such byte or ends before it.
    unsigned before = starts & ((2u << __builtin_ctz(stops)) - 1);
    return 31 - static_cast<unsigned>(__builtin_clz(before));
}

// The blocks rest on these bytes being skipped text wherever they stand.
bool PlainBlocksAgreeWithTheRules(const MovetextTable& table) {
    for (int c : {' ', '\r', '.'})
        if (table.kind[c] != kSkipByte || !kFirstBytes.unmatched[1][c]) return false;
    return table.kind['+'] == kStopByte;
}
#endif

// Whether a line starting at s is a mail header line (rule "Subject: ..."), or might be one in a
// longer window.
bool MayBeMailHeader(const unsigned char* s, std::size_t size) {
    std::size_t j = 0;
    while (j < size && (IsAlnum(s[j]) || s[j] == '-')) ++j;
    return j == size || s[j] == ':';
}

// Move words, numbers other than 1 before their dot, and the blanks, dots and line ends between
// them: in a structure scan they give nothing, and they are most of a game file. The same
// decisions as SkipUnmatched and QuickMatch, in one loop; it stops before anything else.
std::size_t SkipPlainMovetext(const unsigned char* s, std::size_t size, bool& atLineStart) {
    static const MovetextTable table(kFirstBytes);
#if defined(__SSE2__)
    static const bool blocks = PlainBlocksAgreeWithTheRules(table);
    // Where a block gave nothing: the token there is passed one at a time first.
    std::size_t refused = static_cast<std::size_t>(-1);
#endif
    bool lineStart = atLineStart;
    std::size_t i = 0;
    while (i < size) {
#if defined(__SSE2__)
        if (blocks && i != refused && i + 16 <= size) {
            unsigned plain = PlainPrefix(s + i, lineStart);
            if (plain > 0) {
                i += plain;
                lineStart = s[i - 1] == '\n';
                continue;
            }
            refused = i;
        }
#endif
        int c = s[i];
        if (c == '\n') {
            ++i;
            lineStart = true;
            continue;
        }
        if (lineStart) {
            // Past a line end only a mail header adds to what may start a token here.
            if (kFirstBytes.unmatched[1][c]) {
                ++i;
                lineStart = false;
                continue;
            }
            if (!IsAlnum(c) || MayBeMailHeader(s + i, size - i)) break;
            lineStart = false;
        }
        MovetextByte kind = table.kind[c];
        if (kind == kSkipByte) {
            ++i;
        } else if (c == '+') {
            // A check mark, or "++", which gives nothing either; "+-+" is left to the rules.
            if (i + 1 == size || s[i + 1] == '-') break;
            ++i;
        } else if (kind == kNumberByte) {
            std::size_t d = i + 1;
            while (d < size && IsDigit(s[d])) ++d;
            if (d == size || s[d] != '.' || (d == i + 1 && c == '1')) break;
            // The dot is skipped text too.
            i = d + 1;
        } else if (kind != kStopByte) {
            std::size_t w = i + 1;
            while (w < size && IsWordChar(s[w])) ++w;
            if (w == size || Is(s[w], kContinuesWord)) break;
            if (kind == kPhraseByte) {
                Text t(s + i, size - i);
                if (StartsPhrase(t, w - i, s[w]) || t.more()) break;
            }
            // So is the blank that mostly follows a word.
            i = s[w] == ' ' ? w + 1 : w;
        } else {
            break;
        }
    }
    atLineStart = lineStart;
    return i;
}

bool IsStructureRule(ScanRule rule) {
    return rule == RuleTag || rule == RuleMoveNumber || rule == RuleListingHeader ||
           rule == RuleFileHeader;
}

TokenSearch FindToken(const unsigned char* text, std::size_t size, bool atLineStart,
                      bool structureOnly) {
    TokenSearch found;
    std::size_t i = 0;
    for (;;) {
        if (structureOnly) i += SkipPlainMovetext(text + i, size - i, atLineStart);
        i += SkipUnmatched(text + i, size - i, atLineStart);
        found.start = i;
        found.atLineStart = atLineStart;
        if (i == size) {
            found.match = {};
            return found;
        }
        Text t(text + i, size - i);
        if (!QuickMatch(t, atLineStart, !structureOnly, found.match)) {
            found.match = LongestRuleMatchByRules(text + i, size - i, atLineStart, found.needMore);
            if (found.needMore) return found;
        }
        std::size_t length = found.match.length;
        ScanRule rule = found.match.rule;
        if (!IsSkippedRule(rule, text + i, length) && (!structureOnly || IsStructureRule(rule))) {
            return found;
        }
        i += length;
        atLineStart = text[i - 1] == '\n';
    }
}

}  // namespace pavlor
