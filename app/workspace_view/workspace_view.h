#pragma once

#include "workspace_view/navigation.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace brovana {

class NativeWorkspace;
class RecordsView;
class SidePanel;
namespace ui {
class ElidedLabel;
class Strip;
} // namespace ui

// The workspace screen around the controller: the side panel (fixed on wide windows, a drawer
// on medium ones) or the bottom navigation with its "More" sheet on narrow ones, the top bar or
// compact header, the progress, offline and error strips, and the current page's content.
class WorkspaceView final : public QWidget {
    Q_OBJECT
public:
    WorkspaceView(NativeWorkspace& workspace, std::function<void()> signOut, QString serverUrl,
                  QWidget* parent = nullptr);

    LayoutClass layoutClass() const { return m_layoutClass; }
    // The system's back action: false when there is nowhere to go back to.
    bool goBack();
    void openMoreSheet();
    bool drawerOpen() const;
    // The screen changes its layout with the width, down to the narrow one; its minimum is that
    // of the narrow layout whatever the current layout is.
    QSize minimumSizeHint() const override;

signals:
    // Back was asked for with no page to return to.
    void leaveRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTopBar();
    QWidget* buildCompactHeader();
    QWidget* buildBottomNavigation();
    void applyLayout(LayoutClass layoutClass);
    void render();
    void renderTopBar();
    void renderBottomNavigation();
    void renderStrips();
    void renderBody();
    QWidget* pageContent();
    QMargins bodyMargins() const;
    void openDrawer();
    void closeDrawer();
    // Reads the pending changes of the current outlet and shows them in "Pending changes".
    QCoro::Task<void> reviewChanges();

    NativeWorkspace& m_workspace;
    std::function<void()> m_signOut;
    QString m_serverUrl;
    LayoutClass m_layoutClass = LayoutClass::Wide;
    bool m_layoutApplied = false;

    SidePanel* m_panel;
    QWidget* m_scrim;
    QWidget* m_topBar;
    QToolButton* m_menu;
    QLabel* m_title;
    QComboBox* m_outlets;
    QToolButton* m_refresh;
    QToolButton* m_topSignOut;
    QWidget* m_compactHeader;
    ui::ElidedLabel* m_compactTitle;
    ui::ElidedLabel* m_compactSubtitle;
    QToolButton* m_compactRefresh;
    QProgressBar* m_progress;
    ui::Strip* m_offline;
    QPushButton* m_reviewChanges;
    ui::Strip* m_error;
    QPushButton* m_retry;
    QScrollArea* m_scroll;
    QWidget* m_bottomNav;
    QVBoxLayout* m_mainColumn;
    QPointer<QWidget> m_content;
    QPointer<QLabel> m_heading;
    QPointer<QVBoxLayout> m_bodyColumn;
    RecordsView* m_records = nullptr;
    std::string m_contentKey;
};

} // namespace brovana
