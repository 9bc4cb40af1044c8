// Temporary: the board layouts are not written yet; every layout is the full one.
#include "frontend/services.h"

namespace pavlor {

bool CompactTitles() {
    return false;
}

}  // namespace pavlor
