#include "ui/controls.h"
#include "ui/theme.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace brovana {
namespace {

// Content made after the window is shown (a page rebuilt on a change) has the body size of the
// theme, not the application's default font, and the text styles keep their own sizes.
TEST(Theme, ContentAddedToAShownScreenKeepsTheThemeFontSizes) {
    QWidget root;
    ui::applyTheme(&root);
    auto* layout = new QVBoxLayout(&root);
    auto* first = ui::label(QStringLiteral("first"));
    layout->addWidget(first);
    root.show();
    QTest::qWait(20);

    auto* box = new QWidget;
    auto* inner = new QVBoxLayout(box);
    auto* later = ui::label(QStringLiteral("later"), nullptr, box);
    auto* caption = ui::label(QStringLiteral("caption"), "caption", box);
    inner->addWidget(later);
    inner->addWidget(caption);
    layout->addWidget(box);
    QTest::qWait(20);

    EXPECT_EQ(first->fontInfo().pixelSize(), 14);
    EXPECT_EQ(later->fontInfo().pixelSize(), 14);
    EXPECT_EQ(caption->fontInfo().pixelSize(), 12);
}

} // namespace
} // namespace brovana
