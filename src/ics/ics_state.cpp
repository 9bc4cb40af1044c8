#include "ics/ics_state.h"

namespace pavlor {

IcsState ics;

}  // namespace pavlor
