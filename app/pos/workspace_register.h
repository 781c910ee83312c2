#pragma once

#include "core/json.h"

#include <QObject>
#include <QPointer>
#include <string>

namespace brovana {

class NativeRegister;
class NativeWorkspace;

// The register of the workspace's POS page: one per outlet (its identity is "pos-" + the outlet
// id), so that switching outlet starts an empty order, kept while the outlet stays so that the
// order survives a visit to another page or a change of layout. Its catalogue follows the page
// data; it prices through the workspace's API ("quote" to "/api/restaurant", answered with the
// local estimate when the server cannot be used) and places "order.create" through the
// workspace's command path.
class WorkspaceRegister final : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceRegister(NativeWorkspace& workspace, QObject* parent = nullptr);
    // The registers of this workspace, kept as long as the workspace.
    static WorkspaceRegister& of(NativeWorkspace& workspace);
    // "pos-" + the workspace's current outlet id.
    static QString identityOf(const NativeWorkspace& workspace);

    // The register of the current outlet, made afresh when the outlet changed.
    NativeRegister& current();
    // "pos-" + the outlet id of the current register, "" before the first.
    const QString& identity() const { return m_identity; }

private:
    void followPageData();

    NativeWorkspace& m_workspace;
    QPointer<NativeRegister> m_register;
    QString m_identity;
};

// The lookup sources of the register's forms: the page data's customers, tables and payment
// types (a copy of these only, not of the whole workspace).
Json registerSources(const Json& pageData);

} // namespace brovana
