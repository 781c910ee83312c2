#pragma once

#include <QPointer>
#include <coroutine>

class QNetworkReply;

namespace brovana {

// Awaits the end of a reply: its finished signal, delivered through the event loop, or its
// destruction before it finished (its network manager went away). Resumes the caller once.
// The result says whether the reply still exists.
class ReplyEnd {
public:
    explicit ReplyEnd(QNetworkReply* reply);

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> caller);
    bool await_resume() const noexcept { return !m_reply.isNull(); }

private:
    QPointer<QNetworkReply> m_reply;
};

} // namespace brovana
