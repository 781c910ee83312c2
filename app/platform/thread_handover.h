#pragma once

// Work handed to a Qt thread (a thread pool, a future) and its result handed back are ordered by
// locks inside Qt, which ThreadSanitizer cannot see: Qt is not built with it. These calls tell it
// that order; in any other build they are nothing.

#if defined(__SANITIZE_THREAD__)
extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();
}
#endif

namespace brovana::handover {

// Everything this thread did before send(token) happens before what another thread does after
// receive(token).
inline void send([[maybe_unused]] const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void receive([[maybe_unused]] const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

// Calls start, which has Qt build a task and start it on another thread, without recording
// this thread's writes: the other thread reads that task through Qt's locks.
template <typename Start> auto unobserved(Start&& start) {
#if defined(__SANITIZE_THREAD__)
    struct Ignoring {
        Ignoring() { __tsan_ignore_thread_begin(); }
        ~Ignoring() { __tsan_ignore_thread_end(); }
    } ignoring;
#endif
    return start();
}

} // namespace brovana::handover
