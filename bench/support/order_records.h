#pragma once

#include "core/json.h"

namespace brovana::bench {

// A completed dine-in order of about 1 KB (three lines, taxes, events), numbered i, like the
// ones a busy outlet accumulates.
Json orderRecord(int i);

// orderRecord(0) to orderRecord(count - 1).
Json orderRecords(int count);

} // namespace brovana::bench
