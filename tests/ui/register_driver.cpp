/*
 * Finds the register's dialogs among the application's visible windows and clicks dishes in its
 * grid, so that tests need no pointers to short-lived widgets.
 */
#include "register_driver.h"

#include "pos/menu_grid.h"
#include "pos/register_view.h"

#include <QApplication>
#include <QTest>

namespace brovana::test {

QWidget* openRecordForm() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* form = top->findChild<QWidget*>(QStringLiteral("record-form"));
            form && form->isVisible())
            return form;
    return nullptr;
}

QWidget* openConfirmation() {
    // Here the name belongs to the window itself, so its children are not searched.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("pos-confirm") && top->isVisible())
            return top;
    return nullptr;
}

bool clickDish(RegisterView* view, const QString& dishId) {
    if (!view)
        return false;
    const QModelIndex index = view->model()->indexOfDish(dishId);
    if (!index.isValid())
        return false;
    // Scrolling comes first because the rectangle from visualRect() depends on the scroll
    // position.
    view->grid()->scrollTo(index);
    QTest::mouseClick(view->grid()->viewport(), Qt::LeftButton, {},
                      view->grid()->visualRect(index).center());
    return true;
}

} // namespace brovana::test
