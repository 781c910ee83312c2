/*
 * Lays out the register's menu and order panel and turns typing, clicks and shortcuts into calls
 * on the register. The register holds the search text, category, pane and order; the view passes
 * input to it and redraws from it when menuChanged or orderChanged arrives. Resizing and showing
 * lead to arrange, which picks one of three layouts and then lets renderOrder settle which pane is
 * visible. The register is held by reference and must outlive the view.
 */
#include "pos/register_view.h"

#include "core/records.h"
#include "pos/menu_grid.h"
#include "pos/native_register.h"
#include "pos/order_panel.h"
#include "pos/register_dialogs.h"
#include "pos/register_order.h"
#include "ui/accessibility.h"
#include "ui/chip.h"
#include "ui/controls.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/transient_notice.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace brovana {

namespace {

// Compared with the width of the whole window, while sideBySideWidth is compared with the width of
// this widget.
constexpr int narrowWindow = 840;
constexpr int orderPanelWidth = 340;
constexpr int panelGap = 20;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// True for a key press that would type a visible character. Space is excluded, so it never starts
// a search, and so are combinations with Ctrl, Alt or Meta, which belong to shortcuts.
bool printable(const QKeyEvent* event) {
    const QString text = event->text();
    return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
           !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
}

} // namespace

RegisterView::RegisterView(NativeRegister& pos, QWidget* parent)
    : QWidget(parent)
    , m_register(pos)
    , m_dialogs(std::make_unique<RegisterDialogs>(this))
    , m_model(new MenuGridModel(pos, this))
    , m_grid(new MenuGrid)
    , m_noDishes(ui::label(QStringLiteral("No available dishes in this category."), "body-muted"))
    , m_orderPanel(new OrderPanel(pos)) {
    setObjectName(QStringLiteral("pos-register"));
    m_register.setPrompts(m_dialogs.get());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(12);
    m_paneSwitch = buildPaneSwitch();
    root->addWidget(m_paneSwitch);
    m_body = new QBoxLayout(QBoxLayout::LeftToRight);
    m_body->setSpacing(panelGap);
    root->addLayout(m_body, 1);
    m_menuPane = buildMenuPane();
    m_body->addWidget(m_menuPane, 1);
    m_body->addWidget(m_orderPanel);

    auto* review = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut works only while the focus is in the register or one of its children, so it
    // does not fire from elsewhere in the window.
    review->setContext(Qt::WidgetWithChildrenShortcut);
    connect(review, &QShortcut::activated, this, [this] {
        // With a quote already there, the shortcut does nothing rather than start a second review.
        if (!m_register.quote())
            ui::launch(this, m_register.review());
    });
    connect(&m_register, &NativeRegister::menuChanged, this, &RegisterView::renderMenu);
    connect(&m_register, &NativeRegister::orderChanged, this, &RegisterView::renderOrder);
    // The signals only report later changes, so the present state is drawn once by hand. This
    // comes last because both methods use the widgets built above.
    renderMenu();
    renderOrder();
}

RegisterView::~RegisterView() {
    // The register can outlive the view, and m_dialogs is destroyed right after this body, so the
    // pointer must not stay behind. Prompts that someone else has set in the meantime are left in
    // place.
    if (m_register.prompts() == m_dialogs.get())
        m_register.setPrompts(nullptr);
}

QWidget* RegisterView::buildPaneSwitch() {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("pos-pane-switch"));
    const auto scheme = ui::ColorScheme::brovana();
    frame->setStyleSheet(
        QStringLiteral("QFrame#pos-pane-switch { border: 1px solid %1; border-radius: 20px; "
                       "background: %2; }"
                       "QToolButton { border-radius: 17px; padding: 8px 12px; font-weight: 600; }"
                       "QToolButton:checked { background: %3; color: %4; }")
            .arg(scheme.outline.name(), scheme.surfaceBright.name(),
                 scheme.secondaryContainer.name(), scheme.onSecondaryContainer.name()));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    // A button group is exclusive by default: checking one segment unchecks the other.
    auto* group = new QButtonGroup(frame);
    const auto segment = [&](const QString& name) {
        auto* button = new QToolButton;
        button->setObjectName(name);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button);
        layout->addWidget(button);
        return button;
    };
    m_menuPaneButton = segment(QStringLiteral("pos-pane-menu"));
    m_menuPaneButton->setText(QStringLiteral("Menu"));
    m_orderPaneButton = segment(QStringLiteral("pos-pane-order"));
    connect(m_menuPaneButton, &QToolButton::clicked, this,
            [this] { m_register.switchPane(NativeRegister::Pane::Menu); });
    connect(m_orderPaneButton, &QToolButton::clicked, this,
            [this] { m_register.switchPane(NativeRegister::Pane::Order); });
    return frame;
}

QWidget* RegisterView::buildMenuPane() {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("pos-menu"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("pos-search"));
    m_search->setPlaceholderText(QStringLiteral("Search dishes"));
    m_search->setAccessibleName(QStringLiteral("Search dishes"));
    m_search->setToolTip(QStringLiteral("Search dishes (/)"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(42);
    ui::addFieldIcon(m_search, "search", QLineEdit::LeadingPosition, QStringLiteral("Search"));
    // The filter sees the field's key presses before the field does, which lets eventFilter give
    // Enter, Down and Escape their own meaning.
    m_search->installEventFilter(this);
    layout->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_register.setSearch(text); });

    m_chips = new QWidget;
    m_chips->setObjectName(QStringLiteral("pos-categories"));
    m_chips->setAccessibleName(QStringLiteral("Categories"));
    m_chipsLayout = new ui::FlowLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chips);

    m_grid->setModel(m_model);
    // The grid and the "no dishes" label have the same stretch, and renderMenu shows one of them
    // at a time, so either fills the pane.
    layout->addWidget(m_grid, 1);
    m_noDishes->setObjectName(QStringLiteral("pos-no-dishes"));
    m_noDishes->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_noDishes, 1);
    connect(m_grid, &MenuGrid::dishChosen, this,
            [this](int position) { ui::launch(this, m_register.add(position)); });
    return pane;
}

void RegisterView::renderChips() {
    // Unchanged categories keep their chips. The count test lets the first call through even when
    // the menu has no categories, because the "All categories" chip is still needed.
    if (m_chipCategories == m_register.categories() && m_chipsLayout->count() > 0)
        return;
    m_chipCategories = m_register.categories();
    // takeAt hands over the layout item, and deleting the item does not delete its widget, so both
    // are deleted here.
    while (QLayoutItem* item = m_chipsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* group = new QButtonGroup(m_chips);
    const auto addChip = [&](const QString& text, const std::string& category) {
        auto* chip =
            new ui::Chip(text, category.empty() ? QStringLiteral("pos-category-all")
                                                : QStringLiteral("pos-category-") + qs(category));
        chip->setProperty("category", qs(category));
        group->addButton(chip);
        m_chipsLayout->addWidget(chip);
        connect(chip, &QToolButton::clicked, this,
                [this, category] { m_register.setCategory(category); });
    };
    addChip(QStringLiteral("All categories"), {});
    for (const std::string& category : m_chipCategories)
        addChip(qs(category), category);
}

void RegisterView::renderMenu() {
    renderChips();
    const QString current = qs(m_register.category());
    // The "All categories" chip carries an empty category, so it is the one checked when no
    // category is chosen.
    for (int i = 0; i < m_chipsLayout->count(); ++i)
        if (auto* chip = qobject_cast<ui::Chip*>(m_chipsLayout->itemAt(i)->widget()))
            chip->setChecked(chip->property("category").toString() == current);
    // Setting the text moves the cursor to the end and emits textChanged when the text differs, so
    // it is done only when the register's search differs from the field. While a person types, the
    // two normally agree and the cursor stays put.
    if (m_search->text() != m_register.search())
        m_search->setText(m_register.search());
    const bool none = m_register.shown().empty();
    m_grid->setVisible(!none);
    m_noDishes->setVisible(none);
}

void RegisterView::renderOrder() {
    const bool busy = m_register.busy();
    m_orderPaneButton->setText(QStringLiteral("Current order (%1)")
                                   .arg(qs(label(quantityValue(m_register.totalQuantity())))));
    m_paneSwitch->setEnabled(!busy);
    const bool menuPane = m_register.pane() == NativeRegister::Pane::Menu;
    m_menuPaneButton->setChecked(menuPane);
    m_orderPaneButton->setChecked(!menuPane);
    // In the other arrangements both panes stay visible, and the register's pane only decides
    // which button is checked.
    if (m_arrangement == Arrangement::Panes) {
        m_menuPane->setVisible(menuPane);
        m_orderPanel->setVisible(!menuPane);
    }
}

// Chooses the layout from two widths. A window of 840 or less gives Panes whatever the register's
// own width; in a window of 1000, a register 850 wide is SideBySide and one 849 wide is Stacked.
// An unchanged choice returns early, so calling this on each resize is cheap.
void RegisterView::arrange() {
    const int windowWidth = window()->width();
    const Arrangement wanted = windowWidth <= narrowWindow  ? Arrangement::Panes
                               : width() >= sideBySideWidth ? Arrangement::SideBySide
                                                            : Arrangement::Stacked;
    // m_arrangement starts as SideBySide, so without m_arranged a first pass that wants SideBySide
    // would return before the panel's width and the pane switch were set up.
    if (m_arranged && wanted == m_arrangement)
        return;
    m_arranged = true;
    m_arrangement = wanted;
    const bool side = wanted == Arrangement::SideBySide;
    m_body->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Stacked shares the height 3 to 2. Otherwise the menu takes the spare room and the order
    // panel keeps its own size.
    m_body->setStretchFactor(m_menuPane, wanted == Arrangement::Stacked ? 3 : 1);
    m_body->setStretchFactor(m_orderPanel, wanted == Arrangement::Stacked ? 2 : 0);
    if (side) {
        m_orderPanel->setFixedWidth(orderPanelWidth);
    } else {
        // setFixedWidth set both the minimum and the maximum, so both have to be undone.
        m_orderPanel->setMinimumWidth(0);
        m_orderPanel->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_paneSwitch->setVisible(wanted == Arrangement::Panes);
    // One pane may still be hidden from an earlier Panes layout. Both are shown first, then
    // renderOrder hides the unselected one if the new layout is Panes.
    m_menuPane->setVisible(true);
    m_orderPanel->setVisible(true);
    renderOrder();
}

void RegisterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void RegisterView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    arrange();
    // A cashier types a dish's name as soon as the register opens: the focus left outside it
    // (after sign-in, on the navigation) moves to the dish search once the screen has settled.
    QTimer::singleShot(0, this, [this] {
        // The focus is read when the timer fires, not when the view is shown. It is left alone if
        // it is already on a child of the register or in another window, such as a dialog.
        const QWidget* focused = QApplication::focusWidget();
        if (isVisible() && m_search->isVisible() && !isAncestorOf(focused) &&
            (!focused || focused->window() == window()))
            m_search->setFocus(Qt::OtherFocusReason);
    });
}

void RegisterView::keyPressEvent(QKeyEvent* event) {
    // Key presses arrive here when the focused child has not used them. "/" only moves to the
    // search, while any other visible character is also passed on, so the first letter typed is
    // not lost.
    if (event->key() == Qt::Key_Slash || printable(event)) {
        focusSearch(event->key() == Qt::Key_Slash ? QString() : event->text());
        return;
    }
    QWidget::keyPressEvent(event);
}

bool RegisterView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+Enter is not handled as a search key; it belongs to the review shortcut.
        if (key->modifiers() & Qt::ControlModifier)
            return false;
        // Enter adds a dish only when the search leaves exactly one; with none or several it is
        // consumed without effect. Selecting the text afterwards lets the next search type over
        // it.
        if (m_register.shown().size() == 1) {
            ui::launch(this, m_register.add(m_register.shown().front()));
            m_search->selectAll();
        }
        return true;
    case Qt::Key_Down:
        if (m_model->rowCount() > 0) {
            m_grid->setFocus(Qt::TabFocusReason);
            m_grid->setCurrentIndex(m_model->index(0));
        }
        return true;
    case Qt::Key_Escape:
        // Escape clears a search first; with an empty field it goes on to its usual handling.
        if (m_search->text().isEmpty())
            return false;
        m_search->clear();
        return true;
    default:
        return false;
    }
}

void RegisterView::focusSearch(const QString& typed) {
    // In Panes the search field is hidden while the order is showing, so the menu pane has to come
    // forward before the field takes the focus.
    if (m_arrangement == Arrangement::Panes)
        m_register.switchPane(NativeRegister::Pane::Menu);
    // With this focus reason a QLineEdit selects its text, so the inserted character replaces an
    // earlier search instead of adding to it.
    m_search->setFocus(Qt::ShortcutFocusReason);
    if (!typed.isEmpty())
        m_search->insert(typed);
}

} // namespace brovana
