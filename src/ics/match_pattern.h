// The small wildcard matcher the server-output recognisers are written with, and the cleaning of
// the names it captures.
#pragma once

#include <array>
#include <string>

namespace pavlor {

inline constexpr int CaptureCount = 16;
inline constexpr size_t CaptureLimit = 511;

struct PatternMatchState {
    // star 1 is captures[0]
    std::array<std::string, CaptureCount> captures;
    // End of the last successful match in the current parse call.
    int consumedMark = 0;
    // The buffer a parse call is scanning (its text does not change meanwhile), and where each
    // star last stopped in it: a long line without the star's character is walked once per call
    // rather than once for every position and pattern. Slot 0 is the final star's line end.
    const char* scanBuffer = nullptr;
    struct StarStop {
        int from = -1, at = -1;
    };
    std::array<StarStop, 256> stops{};
    // A failed try leaves its stars as text spans in the scan buffer; they become captures when
    // read, when a later try succeeds or when the scan ends. Most tries fail, and copying their
    // stars at every position was most of the scan's cost.
    struct PendingStar {
        const char* text = nullptr;
        int count = -1;  // -1: the capture holds the star
    };
    std::array<PendingStar, CaptureCount> pending{};
};

// Marks buffer as the one being scanned (nullptr when the scan is over).
void BeginPatternScan(const char* buffer);

extern PatternMatchState patternMatch;

// Copies a pending star into its capture.
void TakePendingStar(size_t index);

// Star n of the last match (1-based).
inline const std::string& Star(int n) {
    size_t index = static_cast<size_t>(n - 1);
    if (patternMatch.pending[index].count >= 0) TakePendingStar(index);
    return patternMatch.captures[index];
}

// "*c" captures up to the first c (a line end first fails); a final "*" captures to the line end,
// which is not consumed. The text ends at a zero byte: running into it fails.
bool MatchPattern(const char* buffer, int& position, const char* pattern);
// Tries up to count patterns in order (a null one ends the list); the index of the one that
// matched, or -1. The loop stays in the matcher's file, whose comparisons the fuzz build leaves
// untraced.
int MatchFirstOf(const char* buffer, int& position, const char* const* patterns, size_t count);

// The bytes a recogniser group's patterns start with. Each must start with a plain byte: then at
// any other byte every try of the group fails at once, doing nothing, and the group can be
// skipped there.
class StartBytes {
  public:
    template <size_t... N>
    constexpr explicit StartBytes(const char* const (&... lists)[N]) {
        (Add(lists), ...);
    }
    bool MayStart(char c) const { return starts_[static_cast<unsigned char>(c)]; }

  private:
    template <size_t N>
    constexpr void Add(const char* const (&list)[N]) {
        for (const char* pattern : list) {
            if (pattern[0] == '*' || pattern[0] == '\0')
                throw "a pattern without a plain first byte";
            starts_[static_cast<unsigned char>(pattern[0])] = true;
        }
    }
    std::array<bool, 256> starts_{};
};

// Drops every escape character with what follows it up to and including the first letter.
std::string StripEscapes(const std::string& text);
// A player's name as the server writes it with title or rating: escapes gone, cut at "(" or "[".
std::string CleanName(const std::string& text);
// The first decimal number in text (an optional sign directly before it), or -1 when none.
int FirstNumber(const std::string& text);

}  // namespace pavlor
