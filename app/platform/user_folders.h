#pragma once

#include <QString>

namespace brovana {

// The user's documents folder (exports, backups, kitchen tickets) and the application-support
// folder (local databases). Both are created on first use.
class UserFolders {
public:
    virtual ~UserFolders() = default;
    virtual QString documents() const = 0;
    virtual QString applicationSupport() const = 0;
};

// The platform's standard locations, or fixed folders (tests, brovanactl --data-dir).
class StandardUserFolders final : public UserFolders {
public:
    StandardUserFolders();
    StandardUserFolders(QString documents, QString applicationSupport);

    QString documents() const override;
    QString applicationSupport() const override;

private:
    QString m_documents;
    QString m_applicationSupport;
};

} // namespace brovana
