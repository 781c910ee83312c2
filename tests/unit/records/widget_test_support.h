#pragma once

#include "core/json.h"

#include <QString>
#include <QWidget>

namespace brovana::test {

// Saves a picture of the widget as <name>.png in the test output folder, when one is set.
void saveScreenshot(QWidget& widget, const QString& name);

// Demo orders as the restaurant server lists them.
Json sampleOrders(int count);

} // namespace brovana::test
