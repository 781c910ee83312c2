#pragma once

#include <QThreadPool>

namespace brovana {

// A pool that lives until the program ends (a static). OpenSSL frees the state of every thread
// that used it in an exit handler registered when it is first set up; set up after such a pool
// was made, that handler ran before the pool's threads ended, which then freed their state again.
// This pool sets OpenSSL up first, so that its threads end before that handler runs.
class LastingThreadPool : public QThreadPool {
public:
    LastingThreadPool();
};

// The threads for work the window does not wait on while it runs (reports, exports, freeing
// large values). They run below the window thread's priority, so that the window keeps a
// processor while they compute.
QThreadPool& backgroundPool();

// Lowers the calling thread to the background priority; done once per thread, and for good.
// Every task started on backgroundPool calls it first.
void lowerToBackgroundPriority();

} // namespace brovana
