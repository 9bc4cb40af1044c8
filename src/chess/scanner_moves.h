// Resolving a scanned move text against the game record's position at scanPly.
#pragma once

#include <cstddef>

#include "chess/scanner_rules.h"
#include "chess/types.h"

namespace pavlor {

bool IsMoveRule(ScanRule rule);

// The kind of the move text (a NUL-terminated token of a move rule, which may be shortened in
// place); fills scannedMove unless analysis is switched off.
MoveKind AnalyseMoveText(ScanRule rule, char* text, std::size_t& length);

}  // namespace pavlor
