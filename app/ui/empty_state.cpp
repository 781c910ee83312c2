#include "ui/empty_state.h"

#include "ui/controls.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brovana::ui {

EmptyState::EmptyState(const QString& heading, const QString& text, QWidget* parent)
    : Card(parent, 32) {
    setObjectName(QStringLiteral("empty-state"));
    auto* picture = iconLabel("inbox", 44, ColorScheme::brovana().outline);
    auto* title = label(heading, "title");
    auto* body = label(text, "body-muted");
    title->setObjectName(QStringLiteral("empty-state-heading"));
    body->setWordWrap(true);
    for (QLabel* l : {picture, title, body}) {
        l->setAlignment(Qt::AlignCenter);
        // The wrapped text takes the card's width, so that its height follows its lines.
        this->body()->addWidget(l, 0, l == body ? Qt::Alignment() : Qt::AlignHCenter);
    }
}

} // namespace brovana::ui
