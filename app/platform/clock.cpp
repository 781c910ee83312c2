/*
 * Reads the system's wall clock, truncated to whole microseconds.
 */
#include "platform/clock.h"

namespace brovana {

Instant SystemClock::now() const {
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

} // namespace brovana
