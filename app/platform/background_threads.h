#pragma once

#include <QThreadPool>

namespace brovana {

// The threads for work the window does not wait on while it runs (reports, exports, freeing
// large values). They run below the window thread's priority, so that the window keeps a
// processor while they compute.
QThreadPool& backgroundPool();

// Lowers the calling thread to the background priority; done once per thread, and for good.
// Every task started on backgroundPool calls it first.
void lowerToBackgroundPriority();

} // namespace brovana
