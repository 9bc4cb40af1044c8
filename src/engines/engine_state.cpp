#include "engines/engine_state.h"

namespace pavlor {

EngineState firstEngine;
EngineState secondEngine;

}  // namespace pavlor
