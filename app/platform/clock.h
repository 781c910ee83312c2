#pragma once

#include "core/time.h"

namespace brovana {

// The wall clock, injectable for tests.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

class SystemClock final : public Clock {
public:
    Instant now() const override;
};

} // namespace brovana
