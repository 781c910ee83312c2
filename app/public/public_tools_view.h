#pragma once

#include "public/native_public_tools.h"

#include <QWidget>
#include <array>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace brovana {

class Clock;
class OfflineFirstApi;
namespace ui {
class Chip;
class ScreenBar;
} // namespace ui

// What the public tools screen opens its forms and screens with.
struct PublicToolsContext {
    OfflineFirstApi& api;
    const Clock& clock;
    OpenForm openForm;
};

// The public tools on screen: the title bar "Brovana" with "Refresh", the tab chips, a progress
// bar while loading, the message line, then the tab's content. The screens it opens (live
// displays, guest menus) are pushed over it inside this view; their back button returns here.
class PublicToolsView final : public QWidget, public PublicToolsScreens {
    Q_OBJECT
public:
    PublicToolsView(NativePublicTools& tools, PublicToolsContext context,
                    QWidget* parent = nullptr);
    ~PublicToolsView() override;

    NativePublicTools& controller() const { return m_tools; }
    // The screen pushed over the tools, or nullptr while the tools are shown.
    QWidget* openedScreen() const;

    QCoro::Task<std::optional<Json>> editRecord(RecordFormRequest request) override;
    void openDisplay(LiveDisplayTarget target) override;
    void openGuestMenu(Json restaurant, std::optional<std::string> tableToken) override;

signals:
    void closeRequested();

private:
    QWidget* buildTools();
    QWidget* buildChips();
    void render();
    void renderContent();
    void restaurantsTab(QVBoxLayout* column);
    void kitchenTab(QVBoxLayout* column);
    void queueTab(QVBoxLayout* column);
    void push(QWidget* screen);
    void pop(QWidget* screen);

    NativePublicTools& m_tools;
    PublicToolsContext m_context;
    QStackedWidget* m_stack;
    QWidget* m_toolsPage;
    ui::ScreenBar* m_bar;
    QPushButton* m_refresh;
    std::array<ui::Chip*, 3> m_chips{};
    QProgressBar* m_progress;
    QLabel* m_message;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentSlot;
    std::string m_contentKey;
};

} // namespace brovana
