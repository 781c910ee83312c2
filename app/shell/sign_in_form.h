#pragma once

#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brovana {

class SignInController;
namespace ui {
class Spinner;
}

// The sign-in page: a white, scrollable column at most 480 wide with the logo, the e-mail and
// password (or Quick PIN) fields, the error box with "Retry connection", and the sign-in button.
// It renders the controller and forwards what the person does to it. When it shows, the e-mail
// field has the keyboard focus (the secret field once the e-mail is filled); Return in either
// field signs in, and a field the check refuses takes the focus.
class SignInForm final : public QWidget {
    Q_OBJECT
public:
    explicit SignInForm(SignInController& controller, QWidget* parent = nullptr);

signals:
    // "Try demo" was chosen.
    void demoRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildColumn();
    void render();
    void submit();
    void togglePinMode();
    void focusFirstField();

    SignInController& m_controller;
    QLineEdit* m_email;
    QLineEdit* m_secret;
    QAction* m_showSecret;
    QLabel* m_emailError;
    QLabel* m_secretError;
    QLabel* m_secretLabel;
    QPushButton* m_pinMode;
    QFrame* m_errorBox;
    QLabel* m_errorText;
    QPushButton* m_retry;
    QPushButton* m_submit;
    QLabel* m_submitText;
    QLabel* m_submitArrow;
    ui::Spinner* m_submitSpinner;
    QLabel* m_restoring;
    QPushButton* m_demo;
    bool m_wasSigningIn = false;
};

} // namespace brovana
