#pragma once

#include <QPointer>
#include <QWidget>

namespace brovana {

class NativeWorkspace;
class RegisterView;
class WorkspaceRegister;

// The workspace's POS page: the register of the current outlet on screen. The registers live
// with the workspace (one per outlet), so the order survives a visit to another page; when the
// outlet changes, the page shows the new outlet's register.
class RegisterPage final : public QWidget {
    Q_OBJECT
public:
    explicit RegisterPage(NativeWorkspace& workspace, QWidget* parent = nullptr);

private:
    void followOutlet();

    NativeWorkspace& m_workspace;
    WorkspaceRegister& m_registers;
    QPointer<RegisterView> m_view;
};

} // namespace brovana
