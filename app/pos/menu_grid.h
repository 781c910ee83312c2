#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace brovana {

class NativeRegister;

// The dishes a register shows, as rows of a list model: no widget per dish, so that filtering a
// menu of thousands on every keystroke only resets the rows.
class MenuGridModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        DishIdRole = Qt::UserRole + 1,
        MenuPositionRole,
        EmojiRole,
        DescriptionRole,
        PriceRole,
    };

    explicit MenuGridModel(NativeRegister& pos, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The row of the dish with this id, or an invalid index.
    QModelIndex indexOfDish(const QString& dishId) const;

private:
    NativeRegister& m_register;
};

// Paints one dish tile: the emoji in large type, the name, the description cut to two lines and
// the price with an add icon; outlined when it has the keyboard focus.
class MenuTileDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int tileHeight = 156;
    static constexpr int gap = 12;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The tile inside its grid cell: tiles are `gap` apart and flush with both edges.
    static QRect tileRect(const QRect& cell, int viewportWidth);
};

// The dish grid: 3 columns when wider than 700, 2 from 270, else 1, tiles 12 apart. A click,
// Enter or Space on a tile asks to add it; typed characters are left to the widgets around it.
class MenuGrid final : public QListView {
    Q_OBJECT
public:
    explicit MenuGrid(QWidget* parent = nullptr);

    static int columnsFor(int width);
    int columns() const;
    void reset() override;

signals:
    void dishChosen(int menuPosition);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateGrid();
};

} // namespace brovana
