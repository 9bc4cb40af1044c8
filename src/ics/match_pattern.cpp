#include "ics/match_pattern.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace pavlor {

PatternMatchState patternMatch;

namespace {
bool LineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The first position from p holding c, a line end or the zero byte (c 0: a line end or the zero).
int StopFrom(const char* buffer, int p, char c) {
    bool remembered = buffer == patternMatch.scanBuffer;
    PatternMatchState::StarStop& stop = patternMatch.stops[static_cast<unsigned char>(c)];
    if (remembered && stop.from <= p && p <= stop.at) return stop.at;
    int at = p;
    while (buffer[at] != '\0' && buffer[at] != c && !LineEnd(buffer[at])) ++at;
    if (remembered) stop = {p, at};
    return at;
}

void Keep(std::string& capture, const char* text, int count) {
    capture.assign(text, std::min(static_cast<size_t>(count), CaptureLimit));
}

// "*" then c: captures into capture; p is left after the c. False when a line or the text ends.
bool CaptureUpTo(const char* buffer, int& p, char c, std::string& capture) {
    int at = StopFrom(buffer, p, c);
    if (buffer[at] != c) return false;
    Keep(capture, buffer + p, at - p);
    p = at + 1;
    return true;
}

bool CaptureRestOfLine(const char* buffer, int& p, std::string& capture) {
    int at = StopFrom(buffer, p, '\0');
    if (buffer[at] == '\0') return false;
    Keep(capture, buffer + p, at - p);
    p = at;
    return true;
}
}  // namespace

void BeginPatternScan(const char* buffer) {
    patternMatch.scanBuffer = buffer;
    patternMatch.stops.fill({});
}

bool MatchPattern(const char* buffer, int& position, const char* pattern) {
    int p = position;
    int star = 0;
    for (const char* q = pattern; *q != '\0';) {
        if (buffer[p] == '\0') return false;
        if (*q != '*') {
            if (buffer[p++] != *q++) return false;
            continue;
        }
        if (star >= CaptureCount) return false;
        std::string& capture = patternMatch.captures[static_cast<size_t>(star++)];
        capture.clear();
        if (q[1] == '\0') {
            if (!CaptureRestOfLine(buffer, p, capture)) return false;
            break;
        }
        if (!CaptureUpTo(buffer, p, q[1], capture)) return false;
        q += 2;
    }
    position = p;
    patternMatch.consumedMark = p;
    return true;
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
