#include "platform/background_threads.h"

#include <QThread>
#include <algorithm>
#include <openssl/crypto.h>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace brovana {

namespace {

#ifdef Q_OS_LINUX
// Qt's thread priorities leave Linux's normal scheduling alone; a thread's nice value does not.
// Ten steps above the window thread's nice value get about a tenth of a processor that the window
// thread also wants, whatever nice value the program was started with.
constexpr int backgroundSteps = 10;
constexpr int lowestNice = 19;
#endif

class BackgroundPool final : public LastingThreadPool {
public:
    BackgroundPool() { setThreadPriority(QThread::LowPriority); }
};

} // namespace

LastingThreadPool::LastingThreadPool() {
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
}

QThreadPool& backgroundPool() {
    static BackgroundPool pool;
    return pool;
}

void lowerToBackgroundPriority() {
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
#ifdef Q_OS_LINUX
    // A pool thread starts with the nice value of the thread that created it, the window's.
    // Raising it needs no privilege; a thread cannot lower it again.
    const int started = getpriority(PRIO_PROCESS, gettid());
    if (started < lowestNice)
        setpriority(PRIO_PROCESS, gettid(), std::min(started + backgroundSteps, lowestNice));
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

} // namespace brovana
