#include "support/recording_front_end.h"
