#include "controller/game_record.h"

namespace pavlor {

GameRecord gameRecord;
ControllerState controller;

}  // namespace pavlor
