// The time source behind the clocks.
#include <chrono>

#include "clocks/clocks.h"

namespace pavlor {

namespace {
long long SteadyMilliseconds() {
    using namespace std::chrono;
    // A steady clock ignores changes to the system time; only differences between readings mean
    // anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

MillisecondSource source = SteadyMilliseconds;
}  // namespace

ClockInstant programStartInstant;

void SetMillisecondSource(MillisecondSource newSource) {
    // Null restores the default source.
    source = newSource ? newSource : SteadyMilliseconds;
}

ClockInstant ReadClockInstant() {
    long long now = source();
    return {static_cast<long>(now / 1000), static_cast<int>(now % 1000)};
}

long ElapsedMs(const ClockInstant& later, const ClockInstant& earlier) {
    // The millisecond part may be negative: from 4 s 900 to 5 s 100 is 1000 - 800 = 200.
    return (later.seconds - earlier.seconds) * 1000 + (later.ms - earlier.ms);
}

}  // namespace pavlor
