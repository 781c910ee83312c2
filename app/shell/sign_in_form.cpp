/*
 * Builds the sign-in widgets once and afterwards only updates them. buildColumn() creates them,
 * leaving blank the texts that depend on the state, and render() fills these in from the
 * controller. Input goes the other way: clicks and Return call the controller, which emits
 * changed(), which runs render() again. The form keeps no sign-in state of its own apart from the
 * typed text and m_wasSigningIn, which lets render() notice the end of an attempt.
 */
#include "shell/sign_in_form.h"

#include "shell/sign_in_controller.h"
#include "ui/accessibility.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/spinner.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QAction>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brovana {

namespace {
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

// buildColumn() assigns the widget pointers, so it has to run before the focus proxy, the
// connections and the first render(), all of which use them.
SignInForm::SignInForm(SignInController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setProperty("surface", QStringLiteral("white"));
    // A plain QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* scroll = new QScrollArea;
    // Lets the page grow with the view, so the stretches can centre the column; a view smaller
    // than the page's minimum scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 32, 24, 24);
    centre->addStretch();
    centre->addWidget(buildColumn(), 0);
    centre->addStretch();
    scroll->setWidget(page);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Whoever focuses the form (the window at start-up) focuses the e-mail field.
    setFocusProxy(m_email);
    connect(&m_controller, &SignInController::changed, this, &SignInForm::render);
    // Clears the field directly, since render() never touches the typed text.
    connect(&m_controller, &SignInController::secretAccepted, m_secret, &QLineEdit::clear);
    render();
}

QWidget* SignInForm::buildColumn() {
    const auto scheme = ui::ColorScheme::brovana();
    auto* column = new QWidget;
    column->setMaximumWidth(480);
    // With the page's side margins of 24 the page needs 280 + 24 + 24 = 328 in width; a narrower
    // view scrolls sideways.
    column->setMinimumWidth(280);
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Spare height is shared 1 to 2 with the stretch above the footer, so 300 spare pixels put
    // about 100 above the logo and 200 below the demo button.
    layout->addStretch(1);

    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("login-logo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/brovana_logo.png"))
                        .scaledToHeight(56, Qt::SmoothTransformation));
    layout->addWidget(logo);
    layout->addSpacing(18);
    layout->addWidget(ui::label(QStringLiteral("Welcome back."), "display"));
    layout->addWidget(
        ui::label(QStringLiteral("Sign in to open your restaurant workspace."), "body-muted"));
    layout->addSpacing(22);

    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("login-email"));
    m_email->setPlaceholderText(QStringLiteral("name@restaurant.com"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                 Qt::ImhNoPredictiveText);
    ui::addFieldIcon(m_email, "mail", QLineEdit::LeadingPosition, QStringLiteral("Email"));
    m_email->setMinimumHeight(44);
    layout->addWidget(ui::fieldLabel(QStringLiteral("Email address"), m_email));
    layout->addWidget(m_email);
    m_emailError = ui::label({}, "error");
    m_emailError->setObjectName(QStringLiteral("login-email-error"));
    layout->addWidget(m_emailError);
    layout->addSpacing(4);

    m_secret = new QLineEdit;
    m_secret->setObjectName(QStringLiteral("login-password"));
    m_secret->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                  Qt::ImhNoAutoUppercase);
    // Created without text, because render() names the field for the current mode.
    m_secretLabel = ui::fieldLabel({}, m_secret);
    layout->addWidget(m_secretLabel);
    ui::addFieldIcon(m_secret, "lock", QLineEdit::LeadingPosition, QStringLiteral("Lock"));
    // The icon and its tip depend on whether the secret is shown, so render() sets both.
    m_showSecret = m_secret->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_showSecret->setObjectName(QStringLiteral("login-show-secret"));
    m_secret->setMinimumHeight(44);
    layout->addWidget(m_secret);
    m_secretError = ui::label({}, "error");
    m_secretError->setObjectName(QStringLiteral("login-password-error"));
    layout->addWidget(m_secretError);

    m_pinMode = ui::button({}, "text", QStringLiteral("login-pin-mode"));
    layout->addWidget(m_pinMode, 0, Qt::AlignRight);

    m_errorBox = new QFrame;
    m_errorBox->setObjectName(QStringLiteral("login-error"));
    m_errorBox->setProperty("surface", QStringLiteral("error-box"));
    auto* errorLayout = new QHBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(12, 10, 8, 10);
    errorLayout->addWidget(ui::iconLabel("error", 20, scheme.onErrorContainer), 0, Qt::AlignTop);
    m_errorText = ui::label({}, "on-error");
    m_errorText->setObjectName(QStringLiteral("login-error-text"));
    // Server messages can be long; the label wraps and takes the width the icon and the retry
    // button leave.
    m_errorText->setWordWrap(true);
    errorLayout->addWidget(m_errorText, 1);
    m_retry = ui::button(QStringLiteral("Retry connection"), "text", QStringLiteral("login-retry"));
    errorLayout->addWidget(m_retry, 0, Qt::AlignVCenter);
    layout->addSpacing(6);
    layout->addWidget(m_errorBox);
    layout->addSpacing(10);

    m_submit = ui::button({}, "filled", QStringLiteral("login-submit"));
    m_submit->setFixedHeight(50);
    // Half of the fixed height of 50, which makes the ends full half circles; change the two
    // together.
    m_submit->setStyleSheet(QStringLiteral("border-radius: 25px;"));
    // The button's own text stays empty and a layout inside it holds spinner, text and arrow, so
    // that render() can swap spinner and arrow. The stretches on both sides keep the group
    // centred.
    auto* submitLayout = new QHBoxLayout(m_submit);
    submitLayout->setContentsMargins(16, 0, 16, 0);
    submitLayout->setSpacing(10);
    m_submitSpinner = new ui::Spinner(18, scheme.onPrimary);
    m_submitText = new QLabel;
    m_submitText->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: 15px;")
                                    .arg(scheme.onPrimary.name()));
    m_submitArrow = ui::iconLabel("arrow-forward", 20, scheme.onPrimary);
    submitLayout->addStretch();
    submitLayout->addWidget(m_submitSpinner);
    submitLayout->addWidget(m_submitText);
    submitLayout->addWidget(m_submitArrow);
    submitLayout->addStretch();
    // Mouse events pass through the three children to the button, so its whole surface reacts as
    // one.
    for (QWidget* w : {static_cast<QWidget*>(m_submitSpinner), static_cast<QWidget*>(m_submitText),
                       static_cast<QWidget*>(m_submitArrow)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_submit);

    m_restoring = ui::label(QStringLiteral("Checking your sign-in…"), "body-muted");
    m_restoring->setObjectName(QStringLiteral("login-restoring"));
    m_restoring->setAlignment(Qt::AlignCenter);
    layout->addSpacing(6);
    layout->addWidget(m_restoring);
    m_demo = ui::button(QStringLiteral("Try demo"), "text", QStringLiteral("login-demo"));
    layout->addWidget(m_demo, 0, Qt::AlignHCenter);
    connect(m_demo, &QPushButton::clicked, this, &SignInForm::demoRequested);
    layout->addStretch(2);
    auto* footer = ui::label(
        QStringLiteral("Brovana · Quendel · %1").arg(QDate::currentDate().year()), "caption");
    footer->setObjectName(QStringLiteral("login-footer"));
    footer->setAlignment(Qt::AlignCenter);
    layout->addSpacing(24);
    layout->addWidget(footer);

    // Return and the button share submit(), so both get the same check and the same focus
    // handling.
    for (QLineEdit* field : {m_email, m_secret})
        connect(field, &QLineEdit::returnPressed, this, &SignInForm::submit);
    connect(m_submit, &QPushButton::clicked, this, &SignInForm::submit);
    connect(m_pinMode, &QPushButton::clicked, this, &SignInForm::togglePinMode);
    // The action only flips the controller's flag; the echo mode, icon and tip follow when
    // changed() reaches render().
    connect(m_showSecret, &QAction::triggered, this,
            [this] { m_controller.setShowSecret(!m_controller.showSecret()); });
    // The returned task is dropped on purpose: the coroutine runs on by itself and reports through
    // changed().
    connect(m_retry, &QPushButton::clicked, this, [this] { m_controller.restore(); });
    return column;
}

// Writes the complete state on each call instead of tracking what changed, so it may run at any
// time and any number of times once the widgets exist.
void SignInForm::render() {
    const auto scheme = ui::ColorScheme::brovana();
    const bool pin = m_controller.pinMode();
    const bool signingIn = m_controller.signingIn();
    m_secretLabel->setText(pin ? QStringLiteral("Staff Quick PIN") : QStringLiteral("Password"));
    m_secret->setPlaceholderText(pin ? QStringLiteral("Enter your 6–8 digit PIN")
                                     : QStringLiteral("Enter your password"));
    // Only the digits flag is switched; the hints set in buildColumn() for sensitive text stay in
    // force in both modes.
    m_secret->setInputMethodHints(pin ? (m_secret->inputMethodHints() | Qt::ImhDigitsOnly)
                                      : (m_secret->inputMethodHints() & ~Qt::ImhDigitsOnly));
    m_secret->setEchoMode(m_controller.showSecret() ? QLineEdit::Normal : QLineEdit::Password);
    m_showSecret->setIcon(
        ui::icon(m_controller.showSecret() ? "eye-off" : "eye", scheme.onSurfaceVariant));
    ui::setIconTip(m_showSecret, m_controller.showSecret() ? QStringLiteral("Hide password")
                                                           : QStringLiteral("Show password"));
    m_pinMode->setText(pin ? QStringLiteral("Use password instead")
                           : QStringLiteral("Staff? Use Quick PIN"));

    const auto& errors = m_controller.formErrors();
    // Pairs each field with its message label and its error, so that both fields go through the
    // same steps.
    const std::pair<QLineEdit*, std::pair<QLabel*, const std::optional<std::string>*>> fields[] = {
        {m_email, {m_emailError, &errors.email}}, {m_secret, {m_secretError, &errors.secret}}};
    for (const auto& [edit, message] : fields) {
        const auto& [errorLabel, text] = message;
        errorLabel->setText(*text ? qs(**text) : QString());
        errorLabel->setVisible(text->has_value());
        edit->setProperty("invalid", text->has_value());
        // Qt does not evaluate style sheet selectors again when a dynamic property changes, so the
        // field is restyled after "invalid" is set.
        ui::restyle(edit);
    }

    const auto& error = m_controller.error();
    const QString errorText = error ? qs(*error) : QString();
    // Announces an error to assistive technology only when its text is new, since render() also
    // runs for unrelated changes. A new attempt first clears the error and thereby the text, so
    // the same message is announced again if the next attempt fails the same way.
    if (m_errorText->text() != errorText && error) {
        m_errorText->setText(errorText);
        m_errorBox->setAccessibleName(errorText);
        QAccessibleEvent alert(m_errorBox, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    m_errorText->setText(errorText);
    m_errorBox->setVisible(error.has_value());
    m_retry->setVisible(m_controller.offerRetry());
    // Visible but disabled while a connection attempt runs, so a second one cannot be started from
    // here.
    m_retry->setEnabled(!m_controller.restoring() && !signingIn);

    // Locked while signing in but not while restoring: a sign-in may overtake a restore, which
    // then counts as stale.
    for (QWidget* w : {static_cast<QWidget*>(m_email), static_cast<QWidget*>(m_secret),
                       static_cast<QWidget*>(m_pinMode), static_cast<QWidget*>(m_submit),
                       static_cast<QWidget*>(m_demo)})
        w->setEnabled(!signingIn);
    // Disabling the fields took the keyboard focus away from them: give it back.
    if (m_wasSigningIn && !signingIn && isVisible())
        focusFirstField();
    // Updated after the comparison above, so only the first render() after an attempt ends moves
    // the focus; later ones leave it where the person put it.
    m_wasSigningIn = signingIn;
    m_submitText->setText(signingIn ? QStringLiteral("Signing in…") : QStringLiteral("Sign in"));
    m_submitSpinner->setVisible(signingIn);
    m_submitArrow->setVisible(!signingIn);
    // The button has no text of its own, so a screen reader gets the label's text as its name.
    m_submit->setAccessibleName(m_submitText->text());
    m_restoring->setVisible(m_controller.restoring());
}

void SignInForm::submit() {
    // A QCoro task starts running at once, so signIn() has validated the input by the time it
    // returns at its first wait, and the errors read next belong to this input. With a bad address
    // and an empty password the e-mail field gets the focus, being tested first.
    m_controller.signIn(m_email->text().toStdString(), m_secret->text().toStdString());
    const auto& errors = m_controller.formErrors();
    if (errors.email)
        m_email->setFocus(Qt::OtherFocusReason);
    else if (errors.secret)
        m_secret->setFocus(Qt::OtherFocusReason);
}

void SignInForm::focusFirstField() {
    QLineEdit* first = m_email->text().trimmed().isEmpty() ? m_email : m_secret;
    first->setFocus(Qt::OtherFocusReason);
}

void SignInForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs each time the page is shown, so also when TovikHome switches back to it from another
    // page.
    focusFirstField();
}

void SignInForm::togglePinMode() {
    // Cleared before the switch, so a typed password is not carried over into the PIN field or the
    // reverse. The typed e-mail stays.
    m_secret->clear();
    m_controller.setPinMode(!m_controller.pinMode());
}

} // namespace brovana
