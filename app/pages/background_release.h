#pragma once

#include <QThreadPool>
#include <utility>

namespace brovana {

// Hands a value to the thread pool to be destroyed there: a large result (a report of 250,000
// rows, a copy of 100,000 orders) takes longer to free than the window may wait.
template <typename Value> void releaseInBackground(Value value) {
    QThreadPool::globalInstance()->start(
        [held = std::move(value)]() mutable { [[maybe_unused]] Value gone = std::move(held); });
}

} // namespace brovana
