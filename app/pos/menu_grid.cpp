/*
 * Shows the register's dishes as a grid of tiles and reports the chosen one by its place in the
 * menu. The model translates rows into menu positions, the delegate paints a tile, and the list
 * view turns clicks and keys into dishChosen. View and delegate must agree on the layout:
 * updateGrid() sets cells a little narrower than their share of the width, and tileRect() works
 * out from a cell which column is meant and where its tile goes. Both use columnsFor() for that.
 */
#include "pos/menu_grid.h"

#include "core/records.h"
#include "pos/native_register.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>

namespace brovana {

namespace {

// The plate with cutlery, for dishes without an emoji of their own.
const QString plateEmoji = QString::fromUtf8("\U0001F37D\uFE0F");

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Draws text in at most `lines` lines from the top of the rectangle, the last one cut with an
// ellipsis; the number of lines drawn.
int drawWrapped(QPainter* painter, const QRect& rect, const QString& text, int lines) {
    const QFontMetrics metrics(painter->font());
    QTextLayout layout(text, painter->font());
    layout.beginLayout();
    int y = rect.top();
    int drawn = 0;
    // The last allowed line gets the whole rest of the text, so that the ellipsis shows something
    // was cut; earlier lines get just the part that fits. With lines at zero nothing is drawn.
    for (; drawn < lines; ++drawn) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        const QString shown = drawn == lines - 1 ? metrics.elidedText(text.mid(line.textStart()),
                                                                      Qt::ElideRight, rect.width())
                                                 : text.mid(line.textStart(), line.textLength());
        painter->drawText(QRect(rect.left(), y, rect.width(), metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, shown.trimmed());
        y += metrics.lineSpacing();
    }
    layout.endLayout();
    return drawn;
}

} // namespace

MenuGridModel::MenuGridModel(NativeRegister& pos, QObject* parent)
    : QAbstractListModel(parent)
    , m_register(pos) {
    // A reset makes the view drop its indexes and calls MenuGrid::reset(), which fits the grid to
    // the new number of dishes.
    connect(&m_register, &NativeRegister::menuChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int MenuGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_register.shown().size());
}

QVariant MenuGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // shown() holds positions in menu(). If it is {4, 7}, row 1 reads menu()[7] and
    // MenuPositionRole answers 7, which is what dishChosen carries; the row alone would point at a
    // different dish.
    const int position = m_register.shown()[static_cast<std::size_t>(index.row())];
    const Json& entry = m_register.menu()[static_cast<std::size_t>(position)];
    switch (role) {
    case Qt::DisplayRole:
        return qs(label(atPath(entry, "name")));
    case Qt::AccessibleTextRole:
        return qs(label(atPath(entry, "name")) + ", " + m_register.money(atPath(entry, "price")));
    case Qt::AccessibleDescriptionRole:
    case DescriptionRole:
        return qs(label(atPath(entry, "description")));
    case Qt::ToolTipRole:
        return QStringLiteral("Add %1").arg(qs(label(atPath(entry, "name"))));
    case DishIdRole:
        return qs(label(atPath(entry, "id")));
    case MenuPositionRole:
        return position;
    case EmojiRole: {
        const QString emoji = qs(label(atPath(entry, "emoji")));
        if (emoji.isEmpty())
            return plateEmoji;
        return emoji;
    }
    case PriceRole:
        return qs(m_register.money(atPath(entry, "price")));
    default:
        return {};
    }
}

QModelIndex MenuGridModel::indexOfDish(const QString& dishId) const {
    // Searches by id because rows change when the shown dishes do; a dish that is not shown gives
    // an invalid index.
    for (int row = 0; row < rowCount(); ++row)
        if (data(index(row), DishIdRole).toString() == dishId)
            return index(row);
    return {};
}

QRect MenuTileDelegate::tileRect(const QRect& cell, int viewportWidth) {
    const int columns = MenuGrid::columnsFor(viewportWidth);
    const int tileWidth = (viewportWidth - (columns - 1) * gap) / columns;
    // Cells are a pixel narrower than their share, so their x drifts left; dividing by the cell
    // width still gives the column. In a viewport 720 wide, cells are 239 wide and the third
    // starts at 478, which gives column 2.
    const int column = std::clamp(cell.x() / std::max(1, cell.width()), 0, columns - 1);
    return {column * (tileWidth + gap), cell.y(), tileWidth, tileHeight};
}

QSize MenuTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), tileHeight + gap};
}

void MenuTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const auto scheme = ui::ColorScheme::brovana();
    // Tiles share the width of the viewport, not of the cell. The cast means that a widget passed
    // in the option has to be a QListView.
    const int viewportWidth =
        option.widget ? static_cast<const QListView*>(option.widget)->viewport()->width()
                      : option.rect.width();
    const QRect tile = tileRect(option.rect, viewportWidth);
    const bool focused = option.state & QStyle::State_HasFocus;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool enabled = option.state & QStyle::State_Enabled;

    // The view uses the same painter for the next tiles, so font, pen and opacity are put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // Half a pixel inwards, so that a one pixel pen covers whole pixels and its line stays sharp.
    outline.addRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter->fillPath(outline, hovered ? scheme.surfaceContainer : scheme.surfaceBright);
    painter->setPen(QPen(focused ? scheme.primary : scheme.outlineVariant, focused ? 2 : 1));
    painter->drawPath(outline);
    // Set after the outline is drawn, so a disabled tile fades its content while its frame keeps
    // full strength.
    if (!enabled)
        painter->setOpacity(0.5);

    const QRect content = tile.adjusted(14, 12, -14, -12);
    // Colour emoji first, so that symbols the text font also has (the hot beverage) are drawn
    // as pictures too.
    QFont emojiFont = option.font;
    emojiFont.setFamilies({QStringLiteral("Noto Color Emoji"), option.font.family()});
    emojiFont.setPixelSize(30);
    painter->setFont(emojiFont);
    painter->setPen(scheme.onSurface);
    painter->drawText(QRect(content.left(), content.top(), content.width(), 38),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(MenuGridModel::EmojiRole).toString());

    // The name takes up to two lines, the description what is left of three.
    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    painter->setFont(nameFont);
    const int nameTop = content.top() + 40;
    const int nameLines = drawWrapped(
        painter,
        QRect(content.left(), nameTop, content.width(), 2 * QFontMetrics(nameFont).height()),
        index.data(Qt::DisplayRole).toString(), 2);

    QFont descriptionFont = option.font;
    descriptionFont.setPixelSize(12);
    painter->setFont(descriptionFont);
    painter->setPen(scheme.onSurfaceVariant);
    const int descriptionTop = nameTop + nameLines * QFontMetrics(nameFont).lineSpacing() + 2;
    const int descriptionLines = 3 - std::max(1, nameLines);
    drawWrapped(painter,
                QRect(content.left(), descriptionTop, content.width(),
                      descriptionLines * QFontMetrics(descriptionFont).lineSpacing()),
                index.data(MenuGridModel::DescriptionRole).toString(), descriptionLines);

    const int rowTop = content.bottom() - 26;
    QFont priceFont = option.font;
    priceFont.setPixelSize(14);
    priceFont.setWeight(QFont::DemiBold);
    painter->setFont(priceFont);
    painter->setPen(scheme.primary);
    // The price stops 34 pixels short of the edge, which leaves the 28 of the badge and 6 between
    // them.
    painter->drawText(QRect(content.left(), rowTop, content.width() - 34, 28),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(MenuGridModel::PriceRole).toString());
    const QRect add(content.right() - 27, rowTop, 28, 28);
    QPainterPath badge;
    badge.addEllipse(QRectF(add));
    painter->fillPath(badge, focused || hovered ? scheme.primary : scheme.primaryContainer);
    ui::icon("plus", focused || hovered ? scheme.onPrimary : scheme.onPrimaryContainer)
        .paint(painter, add.adjusted(5, 5, -5, -5));
    painter->restore();
}

MenuGrid::MenuGrid(QWidget* parent)
    : QListView(parent) {
    setObjectName(QStringLiteral("pos-menu-grid"));
    setAccessibleName(QStringLiteral("Dishes"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setItemDelegate(new MenuTileDelegate(this));
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit dishChosen(index.data(MenuGridModel::MenuPositionRole).toInt());
    });
}

int MenuGrid::columnsFor(int width) {
    // Used by updateGrid() and the delegate alike, so a limit changed here moves both. 270 to 700
    // gives two columns, 701 three, 269 one.
    return width > 700 ? 3 : width >= 270 ? 2 : 1;
}

int MenuGrid::columns() const {
    return columnsFor(viewport()->width());
}

void MenuGrid::keyPressEvent(QKeyEvent* event) {
    // Space has to be caught here, since it is printable and would otherwise be passed up as typed
    // text below. These keys end here even when no dish is current.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (currentIndex().isValid())
            emit dishChosen(currentIndex().data(MenuGridModel::MenuPositionRole).toInt());
        return;
    default:
        break;
    }
    // Typed text is not a search of the list's own: it goes up to the register's search field.
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Shift is not among the command keys, so capitals count as typed text; arrows have no text
    // and go on to the list.
    if (!command && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
}

void MenuGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    updateGrid();
}

bool MenuGrid::viewportEvent(QEvent* event) {
    // The viewport also narrows when the scroll bar appears, without resizing the list.
    if (event->type() == QEvent::Resize)
        updateGrid();
    return QListView::viewportEvent(event);
}

void MenuGrid::reset() {
    QListView::reset();
    // The number of rows may have changed with the width staying the same, so no resize event
    // would do this.
    updateGrid();
}

void MenuGrid::updateGrid() {
    // The list keeps room for a scroll bar shown "as needed" and then wraps rows earlier than
    // the cells below allow: the bar is shown or hidden here, by whether the tiles overflow.
    const int rowHeight = MenuTileDelegate::tileHeight + MenuTileDelegate::gap;
    const int columnsBefore = columnsFor(viewport()->width());
    // Rounded up: 7 dishes in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = model() ? (model()->rowCount() + columnsBefore - 1) / columnsBefore : 0;
    const bool overflow = rows * rowHeight > viewport()->height();
    const auto policy = overflow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // Changing the policy can resize the viewport, which calls this method again; setting it just
    // when it differs avoids needless rounds.
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
    // The cells follow the width left beside the scroll bar just shown or hidden. A row wraps
    // when its cells fill the width exactly: cells are a pixel narrower than the width shared
    // out, and the delegate places each tile by its column.
    const int width = viewport()->width();
    // Counted again, because the bar may have taken the width below a limit, say from 705 to two
    // columns.
    const int columns = columnsFor(width);
    // 720 / 3 - 1 gives 239, and three such cells take 717 of the 720, so the third does not wrap.
    // The lower bound of 1 keeps the size valid in a very small viewport.
    const QSize cell(std::max(1, width / columns - 1), rowHeight);
    if (gridSize() != cell)
        setGridSize(cell);
}

} // namespace brovana
