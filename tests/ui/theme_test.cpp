#include "ui/controls.h"
#include "ui/screen_bar.h"
#include "ui/theme.h"
#include "ui/transient_notice.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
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

// A screen bar's actions keep their full size: on a narrow window they move to a row of their own
// under the title instead of being squeezed over it, and come back beside it when there is room.
TEST(ScreenBar, ActionsWrapUnderTheTitleOnANarrowWindow) {
    QWidget window;
    ui::applyTheme(&window);
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new ui::ScreenBar(QStringLiteral("Kitchen display"));
    layout->addWidget(bar);
    layout->addStretch();
    std::vector<QWidget*> actions{ui::label(QStringLiteral("Updated 5:10:10 AM"), "caption"),
                                  ui::button(QStringLiteral("Refresh"), "tonal", {}),
                                  ui::button(QStringLiteral("Exit full screen"), "outlined", {})};
    for (QWidget* action : actions)
        bar->addTrailing(action);
    window.show();
    const auto insideBar = [bar](QWidget* action) {
        return bar->rect().contains(QRect(action->mapTo(bar, QPoint(0, 0)), action->size()));
    };
    for (const auto& [width, wrapped] :
         {std::pair{1280, false}, {400, true}, {300, true}, {900, false}}) {
        window.resize(width, 600);
        // A wrap changes the bar's height, which the window lays out in a later pass: on a slow
        // machine that takes longer than a fixed short wait.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return bar->actionsWrapped() == wrapped && std::ranges::all_of(actions, insideBar);
            },
            5000))
            << width;
        EXPECT_EQ(bar->actionsWrapped(), wrapped) << width;
        for (QWidget* action : actions) {
            EXPECT_GE(action->width(), action->sizeHint().width()) << width;
            EXPECT_TRUE(insideBar(action)) << width;
        }
        // A caption beside buttons sits on their middle line, not at their top.
        EXPECT_LE(
            std::abs(actions[0]->geometry().center().y() - actions[1]->geometry().center().y()), 1)
            << width;
    }
    EXPECT_EQ(bar->title(), QStringLiteral("Kitchen display"));
}

} // namespace
} // namespace brovana
