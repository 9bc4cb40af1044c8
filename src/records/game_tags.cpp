#include "records/game_tags.h"

namespace pavlor {

GameTags currentTags;

}  // namespace pavlor
