// The type-in move dialog's rules: when it opens, and what its OK does with the text.
#pragma once

namespace pavlor {

// The modes in which a typed move may be entered.
bool TypeInMoveAllowed();
// The dialog's OK: the text is parsed at the displayed position and played as a user move.
void TypeInMove(const char* text);

}  // namespace pavlor
