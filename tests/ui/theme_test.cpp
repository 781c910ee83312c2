#include "ui/controls.h"
#include "ui/theme.h"
#include "ui/transient_notice.h"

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

// A notice stays centred at the bottom of its window and inside it when the window is resized
// while it shows (a window made narrow right after an order was placed).
TEST(TransientNotice, FollowsItsWindowWhenTheWindowIsResized) {
    QWidget window;
    ui::applyTheme(&window);
    window.resize(1280, 800);
    window.show();
    ui::showNotice(&window, QStringLiteral("Order ord-main-846 placed."));
    auto* notice = window.findChild<QLabel*>(QStringLiteral("transient-notice"));
    ASSERT_NE(notice, nullptr);
    for (const int width : {1280, 400, 900}) {
        window.resize(width, 800);
        QCoreApplication::processEvents();
        const QRect box = notice->geometry();
        EXPECT_TRUE(window.rect().contains(box)) << width;
        EXPECT_LE(std::abs(box.center().x() - window.width() / 2), 1) << width;
        EXPECT_EQ(box.bottom(), window.height() - 25) << width;
    }
}

} // namespace
} // namespace brovana
