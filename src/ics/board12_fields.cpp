// The fields of a board line, read as a scanf format would read them, with every text bounded.
#include <cctype>
#include <climits>

#include "ics/board12.h"

namespace pavlor {

namespace {
// Reads fields from a text ending in a zero byte, moving p past each one it reads. A failed read
// leaves its output untouched, so the caller's default stays. Chars and Char take spaces as data;
// Int and Word skip them first.
class FieldReader {
  public:
    explicit FieldReader(const char* text) : p(text) {}

    bool Chars(char* out, int n) {
        // The whole length is checked before copying, so a short text never yields half a board.
        for (int i = 0; i < n; ++i)
            if (p[i] == '\0') return false;
        for (int i = 0; i < n; ++i) out[i] = *p++;
        return true;
    }
    bool Char(char& out) {
        if (*p == '\0') return false;
        out = *p++;
        return true;
    }
    bool Int(int& out) {
        SkipSpace();
        const char* q = p;
        bool negative = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
        long long value = 0;
        // Digits past the limit are still consumed, so that the next field starts in the right
        // place. 99999999999 becomes INT_MAX, and the check keeps value from overflowing.
        for (; std::isdigit(static_cast<unsigned char>(*q)); ++q)
            if (value <= INT_MAX) value = value * 10 + (*q - '0');
        if (value > INT_MAX) value = INT_MAX;
        out = static_cast<int>(negative ? -value : value);
        p = q;
        return true;
    }
    bool Word(std::string& out, size_t limit) {
        SkipSpace();
        if (*p == '\0') return false;
        out.clear();
        // Characters beyond the limit are dropped but passed over, or the rest of a long name
        // would be read as the next field.
        for (; *p != '\0' && !std::isspace(static_cast<unsigned char>(*p)); ++p)
            if (out.size() < limit) out += *p;
        return true;
    }

  private:
    void SkipSpace() {
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    }
    const char* p;
};
}  // namespace

int ScanBoard12(const char* text, Board12Fields& f) {
    FieldReader in(text);
    int n = 0;
    // Counts the successful reads: 2 for board and side, 7 numbers, 2 names, 8 numbers and 3 words
    // make 22. The last two fields are optional.
    auto next = [&n](bool ok) {
        if (ok) ++n;
        return ok;
    };
    if (!next(in.Chars(f.board, BoardFieldLength)) || !next(in.Char(f.toMove))) return n;
    int* ints[] = {&f.doublePushFile, &f.castling[0],     &f.castling[1], &f.castling[2],
                   &f.castling[3],    &f.reversiblePlies, &f.gameNumber};
    for (int* field : ints)
        if (!next(in.Int(*field))) return n;
    if (!next(in.Word(f.white, NameLimit)) || !next(in.Word(f.black, NameLimit))) return n;
    int* more[] = {&f.relation,      &f.initialMinutes, &f.incrementSeconds, &f.whiteStrength,
                   &f.blackStrength, &f.whiteSeconds,   &f.blackSeconds,     &f.moveNumber};
    for (int* field : more)
        if (!next(in.Int(*field))) return n;
    if (!next(in.Word(f.coordinateMove, MoveWordLimit)) ||
        !next(in.Word(f.moveTime, MoveWordLimit)) || !next(in.Word(f.algebraicMove, MoveWordLimit)))
        return n;
    if (!next(in.Int(f.flip))) return n;
    next(in.Int(f.clockRuns));
    return n;
}

}  // namespace pavlor
