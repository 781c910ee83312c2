#include "api/reply_end.h"

#include <QNetworkReply>
#include <memory>
#include <utility>

namespace brovana {

ReplyEnd::ReplyEnd(QNetworkReply* reply)
    : m_reply(reply) {}

bool ReplyEnd::await_ready() const noexcept {
    return !m_reply || m_reply->isFinished();
}

void ReplyEnd::await_suspend(std::coroutine_handle<> caller) {
    auto resumed = std::make_shared<bool>(false);
    auto resume = [caller, resumed] {
        if (!std::exchange(*resumed, true)) {
            caller.resume();
        }
    };
    // Queued: the caller may release the network manager, and with it the reply, as soon as it
    // runs again, which it must not do inside the reply's own signal.
    QObject::connect(m_reply, &QNetworkReply::finished, m_reply, resume, Qt::QueuedConnection);
    // A destroyed reply takes its queued finished call with it.
    QObject::connect(m_reply, &QObject::destroyed, resume);
}

} // namespace brovana
