#pragma once

#include <QString>

class QWidget;

namespace brovana {
class RegisterView;
}

namespace brovana::test {

// Driving the register as a person does, through what is on screen.

// The record form on screen (in a dialog or a bottom sheet), or nullptr.
QWidget* openRecordForm();
// The "Confirm order" dialog on screen, or nullptr.
QWidget* openConfirmation();
// Clicks the tile of the dish with this id (scrolled into view first); false when it, or the
// register, is not shown.
bool clickDish(RegisterView* view, const QString& dishId);

} // namespace brovana::test
