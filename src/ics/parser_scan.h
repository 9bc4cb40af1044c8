// The scan of one parse call, shared by the recognisers of the server-output parser.
#pragma once

#include "ics/match_pattern.h"
#include "ics/output_parser.h"

namespace pavlor {

struct ScanContext {
    char* buffer;  // zero-terminated
    int length;
    int tailLength;  // bytes at the start that were kept from the last call
    int position;
    int displayMark;  // start of the text not yet shown
};

// Shows the text from the display mark up to end (none when the mark is past it).
void ShowTextUpTo(ScanContext& c, int end);
// Shows the text before matchStart, then sets the class (only with colorizeMessages).
void ChangeTextClass(ScanContext& c, int matchStart, int textClass, bool silent);
inline bool Match(ScanContext& c, const char* pattern) {
    return MatchPattern(c.buffer, c.position, pattern);
}
// Tries the patterns in order at the position; the index of the one that matched, or -1.
template <size_t N>
int MatchAny(ScanContext& c, const char* const (&patterns)[N]) {
    return MatchFirstOf(c.buffer, c.position, patterns, N);
}
bool LookingAt(const ScanContext& c, const char* text);

// Swallows the prompt that follows a board or holdings line (also when it opens the next call).
bool SwallowPrompt(ScanContext& c);

// The recogniser groups, in the order the scan tries them. Each returns true when it ended the
// tries at this position (the position then says where the scan goes on).
bool RecogniseChat(ScanContext& c);
bool RecogniseContinuation(ScanContext& c);
bool RecogniseMoveListHeader(ScanContext& c);
bool RecogniseMatchDescription(ScanContext& c);
bool RecogniseMoveListBody(ScanContext& c);
bool RecogniseListEndOrPrompt(ScanContext& c);
bool RecogniseGameNotices(ScanContext& c);
bool RecogniseLineEnd(ScanContext& c);

}  // namespace pavlor
