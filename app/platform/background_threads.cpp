#include "platform/background_threads.h"

#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace brovana {

namespace {

#ifdef Q_OS_LINUX
// Qt's thread priorities leave Linux's normal scheduling alone; a thread's nice value does not.
// A nice value of 10 gets about a tenth of a processor that the window thread also wants.
constexpr int backgroundNice = 10;
#endif

class BackgroundPool final : public QThreadPool {
public:
    BackgroundPool() { setThreadPriority(QThread::LowPriority); }
};

} // namespace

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
    // Raising the nice value needs no privilege; a thread cannot lower it again.
    if (getpriority(PRIO_PROCESS, gettid()) < backgroundNice)
        setpriority(PRIO_PROCESS, gettid(), backgroundNice);
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

} // namespace brovana
