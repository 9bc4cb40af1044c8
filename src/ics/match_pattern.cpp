#include "ics/match_pattern.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace pavlor {

PatternMatchState patternMatch;

namespace {
using PendingStar = PatternMatchState::PendingStar;

// The first position from p holding c, a line end or the zero byte (c 0: a line end or the zero).
// Takes and returns plain values: a reference to the matcher's position would give every try a
// sanitizer stack frame in the fuzz build.
[[gnu::always_inline]] inline int StopFrom(const char* buffer, int p, char c) {
    bool remembered = buffer == patternMatch.scanBuffer;
    PatternMatchState::StarStop& stop = patternMatch.stops.data()[static_cast<unsigned char>(c)];
    if (remembered && stop.from <= p && p <= stop.at) return stop.at;
    int at = p;
    for (char b = buffer[at]; b != '\0' && b != c && b != '\n' && b != '\r'; b = buffer[at]) ++at;
    if (remembered) stop = {p, at};
    return at;
}

// True when a try of "*c..." at position, scanning buffer, is sure to fail at the byte after the
// star's end (the star's span left as the full try leaves it); false when the full try must
// decide. Most tries of such patterns end here.
[[gnu::always_inline]] inline bool StarFailsEarly(const char* buffer, int position,
                                                  const char* pattern) {
    char end = pattern[1];
    if (end == '\0' || end == '*' || pattern[2] == '\0' || pattern[2] == '*') return false;
    int at = StopFrom(buffer, position, end);
    PendingStar& span = patternMatch.pending.data()[0];
    if (buffer[at] != end) {
        span = {"", 0};
        return true;
    }
    if (buffer[at + 1] == pattern[2]) return false;
    span = {buffer + position, at - position};
    return true;
}

// The same for a try of any pattern, here being the byte at the position. Most tries fail on it.
[[gnu::always_inline]] inline bool FailsEarly(const char* buffer, int position, char here,
                                              const char* pattern) {
    char first = pattern[0];
    if (first != '*') return first != '\0' && here != first;
    return here != '\0' && buffer == patternMatch.scanBuffer &&
           StarFailsEarly(buffer, position, pattern);
}

void TakeAllPendingStars() {
    const PendingStar* pending = patternMatch.pending.data();
    for (size_t i = 0; i < static_cast<size_t>(CaptureCount); ++i)
        if (pending[i].count >= 0) TakePendingStar(i);
}
}  // namespace

void TakePendingStar(size_t index) {
    PendingStar& star = patternMatch.pending.data()[index];
    patternMatch.captures.data()[index].assign(
        star.text, std::min(static_cast<size_t>(star.count), CaptureLimit));
    star.count = -1;
}

void BeginPatternScan(const char* buffer) {
    // The spans point into the buffer that is done with.
    TakeAllPendingStars();
    patternMatch.scanBuffer = buffer;
    patternMatch.stops.fill({});
}

namespace {
// The whole try, without the early checks.
[[gnu::always_inline]] inline bool TryPattern(const char* buffer, int& position,
                                              const char* pattern) {
    PendingStar* pending = patternMatch.pending.data();
    int p = position;
    int star = 0;
    bool matched = true;
    for (const char* q = pattern; *q != '\0';) {
        if (buffer[p] == '\0') {
            matched = false;
            break;
        }
        if (*q != '*') {
            if (buffer[p++] != *q++) {
                matched = false;
                break;
            }
            continue;
        }
        if (star >= CaptureCount) {
            matched = false;
            break;
        }
        // "*c" captures up to the first c; a final star up to the line end, which stays. A star
        // that finds no end leaves its capture empty.
        PendingStar& span = pending[star++];
        char end = q[1];
        int at = StopFrom(buffer, p, end);
        if (end == '\0' ? buffer[at] == '\0' : buffer[at] != end) {
            span = {"", 0};
            matched = false;
            break;
        }
        span = {buffer + p, at - p};
        if (end == '\0') {
            p = at;
            break;
        }
        p = at + 1;
        q += 2;
    }
    // Outside a scan nothing says how long the text lives.
    if (matched || buffer != patternMatch.scanBuffer) TakeAllPendingStars();
    if (!matched) return false;
    position = p;
    patternMatch.consumedMark = p;
    return true;
}
}  // namespace

bool MatchPattern(const char* buffer, int& position, const char* pattern) {
    return !FailsEarly(buffer, position, buffer[position], pattern) &&
           TryPattern(buffer, position, pattern);
}

int MatchFirstOf(const char* buffer, int& position, const char* const* patterns, size_t count) {
    char here = buffer[position];
    bool early = here != '\0' && buffer == patternMatch.scanBuffer;
    // Where the last "*c" star checked stops and the byte after it: the next pattern with the
    // same c ends its star there too.
    char lastEnd = '\0';
    int at = 0;
    char atByte = '\0', afterByte = '\0';
    PendingStar& firstSpan = patternMatch.pending.data()[0];
    for (size_t k = 0; k < count && patterns[k]; ++k) {
        const char* pattern = patterns[k];
        char first = pattern[0];
        if (first != '*') {
            if (first != '\0' && here != first) continue;
        } else if (early) {
            char end = pattern[1], next = end == '\0' ? '\0' : pattern[2];
            if (end != '\0' && end != '*' && next != '\0' && next != '*') {
                if (end != lastEnd) {
                    lastEnd = end;
                    at = StopFrom(buffer, position, end);
                    atByte = buffer[at];
                    afterByte = atByte == '\0' ? '\0' : buffer[at + 1];
                }
                if (atByte != end) {
                    firstSpan = {"", 0};
                    continue;
                }
                if (afterByte != next) {
                    firstSpan = {buffer + position, at - position};
                    continue;
                }
            }
        }
        if (TryPattern(buffer, position, pattern)) return static_cast<int>(k);
    }
    return -1;
}

std::string StripEscapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\033') {
            out += text[i];
            continue;
        }
        while (i + 1 < text.size() && !std::isalpha(static_cast<unsigned char>(text[i + 1]))) ++i;
        ++i;  // the letter that ends the sequence
    }
    return out;
}

std::string CleanName(const std::string& text) {
    std::string name = StripEscapes(text);
    return name.substr(0, name.find_first_of("(["));
}

int FirstNumber(const std::string& text) {
    size_t digit = text.find_first_of("0123456789");
    if (digit == std::string::npos) return -1;
    bool negative = digit > 0 && text[digit - 1] == '-';
    long value = 0;
    for (size_t i = digit; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
         ++i)
        if (value < INT_MAX / 10) value = value * 10 + (text[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

}  // namespace pavlor
