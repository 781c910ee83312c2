/*
 * Builds the card's padded vertical layout and sets the "surface" property that a style sheet can
 * match.
 */
#include "ui/card.h"

#include <QVBoxLayout>

namespace brovana::ui {

Card::Card(QWidget* parent, int padding)
    : QFrame(parent)
    , m_body(new QVBoxLayout(this)) {
    setProperty("surface", QStringLiteral("card"));
    m_body->setContentsMargins(padding, padding, padding, padding);
    m_body->setSpacing(10);
}

} // namespace brovana::ui
