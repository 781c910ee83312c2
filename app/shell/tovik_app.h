#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QStackedWidget;

namespace brovana {

class AppServices;
class Clock;
class OfflineFirstApi;
class PreferenceStore;
class SecureStorage;
class TovikHome;

// The application's root view: the splash while the service object is being built, "Could not
// open Brovana." with "Try again" when that fails, then the sign-in screen, which owns the
// service object from then on. What start-up found damaged and set aside shows in a notice
// above it until dismissed.
class TovikApp final : public QWidget {
    Q_OBJECT
public:
    using ApiFactory = std::function<QCoro::Task<std::unique_ptr<OfflineFirstApi>>()>;

    // The running application over the platform's services.
    explicit TovikApp(SecureStorage& secureStorage, QWidget* parent = nullptr);
    // With another way of building the service object (tests).
    TovikApp(ApiFactory createApi, PreferenceStore& preferences, const Clock& clock,
             QWidget* parent = nullptr);
    ~TovikApp() override;

    // Builds the service object again; the splash shows until it ends.
    QCoro::Task<void> start();
    TovikHome* home() const;

signals:
    void started();

private:
    TovikApp(std::unique_ptr<AppServices> services, QWidget* parent);
    QWidget* buildSplash();
    QWidget* buildFailure();
    QFrame* buildNotice();
    void showNotices(const std::vector<std::string>& notices);

    std::unique_ptr<AppServices> m_services;
    ApiFactory m_createApi;
    PreferenceStore& m_preferences;
    const Clock& m_clock;
    QStackedWidget* m_stack;
    QWidget* m_splash;
    // Why the last start failed, when the failure says it in words for a person. Declared before
    // m_failure: buildFailure() sets it while m_failure is initialised.
    QLabel* m_failureDetail = nullptr;
    QWidget* m_failure;
    QLabel* m_noticeText = nullptr;
    QFrame* m_notice;
    QPointer<TovikHome> m_home;
    int m_attempt = 0;
};

} // namespace brovana
