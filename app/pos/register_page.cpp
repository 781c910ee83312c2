#include "pos/register_page.h"

#include "pos/native_register.h"
#include "pos/register_view.h"
#include "pos/workspace_register.h"
#include "workspace/native_workspace.h"

#include <QVBoxLayout>

namespace brovana {

RegisterPage::RegisterPage(NativeWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_registers(WorkspaceRegister::of(workspace)) {
    setObjectName(QStringLiteral("pos-page"));
    // The register takes the height of the page: its grid scrolls by itself.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setVerticalStretch(1);
    setSizePolicy(policy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_workspace, &NativeWorkspace::changed, this, &RegisterPage::followOutlet);
    followOutlet();
}

void RegisterPage::followOutlet() {
    if (m_view && m_view->controller().objectName() == WorkspaceRegister::identityOf(m_workspace))
        return;
    // The view goes before the register it shows.
    delete m_view;
    m_view = new RegisterView(m_registers.current());
    layout()->addWidget(m_view);
}

} // namespace brovana
