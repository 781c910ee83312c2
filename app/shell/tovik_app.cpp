/*
 * Brings the application from launch to the sign-in screen by switching pages in one stack.
 * start() runs at the end of the constructor and again from the retry button; it awaits the
 * factory and hands the finished service object to a new TovikHome. m_attempt marks the newest
 * run, and an older one closes what it obtained and leaves the pages alone. The destructor removes
 * the home view while the services beneath it still exist.
 */
#include "shell/tovik_app.h"

#include "core/api_exception.h"
#include "shell/app_services.h"
#include "shell/tovik_home.h"
#include "sync/offline_first_api.h"
#include "ui/controls.h"
#include "ui/theme.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

namespace brovana {

TovikApp::TovikApp(SecureStorage& secureStorage, QWidget* parent)
    : TovikApp(std::make_unique<AppServices>(secureStorage), parent) {}

// The delegated constructor already calls start(), which uses the services while the parameter
// still owns them. Moving the pointer afterwards does not move the object, so the captured s stays
// valid.
TovikApp::TovikApp(std::unique_ptr<AppServices> services, QWidget* parent)
    : TovikApp([s = services.get()] { return s->createApi(); }, services->preferences(),
               services->clock(), parent) {
    m_services = std::move(services);
}

TovikApp::TovikApp(ApiFactory createApi, PreferenceStore& preferences, const Clock& clock,
                   QWidget* parent)
    : QWidget(parent)
    , m_createApi(std::move(createApi))
    , m_preferences(preferences)
    , m_clock(clock)
    , m_stack(new QStackedWidget)
    , m_splash(buildSplash())
    , m_failure(buildFailure()) {
    setObjectName(QStringLiteral("tovik-app"));
    setWindowTitle(QStringLiteral("Brovana"));
    ui::applyTheme(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->addWidget(m_splash);
    m_stack->addWidget(m_failure);
    // Comes last because it switches pages in the stack. If the factory finishes without waiting,
    // the whole run, started() included, happens inside the constructor.
    start();
}

// m_services is destroyed before the QWidget base deletes its children, so leaving the home view
// to the base would be too late.
TovikApp::~TovikApp() {
    ++m_attempt;
    // The sign-in screen closes the service object; it goes before the services it uses.
    delete m_home;
}

TovikHome* TovikApp::home() const {
    return m_home;
}

QCoro::Task<void> TovikApp::start() {
    const int attempt = ++m_attempt;
    m_stack->setCurrentWidget(m_splash);
    QPointer<TovikApp> self(this);
    std::unique_ptr<OfflineFirstApi> api;
    QString detail;
    try {
        api = co_await m_createApi();
    } catch (const ApiException& e) {
        qCWarning(lcShell) << "start-up failed:" << e.what();
        // Only this kind of exception carries a message for the person; others go to the log, and
        // the page shows its title alone.
        detail = QString::fromStdString(e.message());
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "start-up failed:" << e.what();
    }
    if (!self || attempt != m_attempt) {
        // No view will take over this service object, so it is closed here before it is dropped.
        if (api)
            api->close();
        co_return;
    }
    // Covers a thrown exception as well as a factory that returned null.
    if (!api) {
        m_failureDetail->setText(detail);
        m_failureDetail->setFixedHeight(m_failureDetail->heightForWidth(m_failureDetail->width()));
        m_failureDetail->setVisible(!detail.isEmpty());
        m_stack->setCurrentWidget(m_failure);
        // Sent after a failure too: it marks the end of the run, not its success.
        emit started();
        co_return;
    }
    m_home = new TovikHome(std::move(api), m_preferences, m_clock);
    // Focus given to the root view passes through the home view and the form, each with its own
    // proxy, to the e-mail field.
    setFocusProxy(m_home);
    m_stack->addWidget(m_home);
    m_stack->setCurrentWidget(m_home);
    emit started();
}

QWidget* TovikApp::buildSplash() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("startup-splash"));
    page->setProperty("surface", QStringLiteral("white"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(page);
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("startup-logo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/brovana_logo.png"))
                        .scaledToHeight(72, Qt::SmoothTransformation));
    layout->addWidget(logo, 0, Qt::AlignCenter);
    return page;
}

QWidget* TovikApp::buildFailure() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("startup-failure"));
    page->setProperty("surface", QStringLiteral("white"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    auto* message = ui::label(QStringLiteral("Could not open Brovana."), "title");
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(message);
    m_failureDetail = ui::label(QString(), "body-muted");
    m_failureDetail->setObjectName(QStringLiteral("startup-failure-detail"));
    m_failureDetail->setAlignment(Qt::AlignCenter);
    m_failureDetail->setWordWrap(true);
    // Wrapped at a fixed width, and as high as the text then is (set with the text).
    m_failureDetail->setFixedWidth(480);
    // Stays hidden until start() has a message to put in it.
    m_failureDetail->hide();
    layout->addWidget(m_failureDetail, 0, Qt::AlignHCenter);
    auto* retry =
        ui::button(QStringLiteral("Try again"), "text", QStringLiteral("startup-try-again"));
    // A click returns to the splash at once, which takes this button out of sight while the new
    // run lasts.
    connect(retry, &QPushButton::clicked, this, [this] { start(); });
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

} // namespace brovana
