#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace brovana {

class NativeWorkspace;

// The list of pages by group with its "Find a page" search, the user's name and role, and
// "Sign out". Tapping a page calls navigate (and `pageChosen`, which closes the drawer).
class SidePanel final : public QFrame {
    Q_OBJECT
public:
    SidePanel(NativeWorkspace& workspace, std::function<void()> signOut, QWidget* parent = nullptr);
    void render();

signals:
    void pageChosen();

private:
    NativeWorkspace& m_workspace;
    QLineEdit* m_search;
    QVBoxLayout* m_list;
    QLabel* m_name;
    QLabel* m_role;
    QWidget* m_signOut;
};

} // namespace brovana
