#pragma once

#include "core/json.h"

#include <QFrame>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace brovana {

class NativeRegister;
namespace ui {
class ElidedLabel;
}

// One line of the cart: the dish, "Quantity: n", what was chosen, and the reduce and increase
// buttons. Named "pos-line-<i>", its buttons "pos-line-<i>-reduce" and "pos-line-<i>-increase".
class OrderLineRow final : public QFrame {
    Q_OBJECT
public:
    OrderLineRow(NativeRegister& pos, int position, QWidget* parent = nullptr);
    void showLine(const Json& line);
    const std::string& lineId() const { return m_lineId; }

private:
    NativeRegister& m_register;
    std::string m_lineId;
    ui::ElidedLabel* m_title;
    QLabel* m_quantity;
    QLabel* m_choices;
    QToolButton* m_reduce;
    QToolButton* m_increase;
};

// The current order: its title with "Details", the order type and guest, the lines (or the
// invitation to choose a dish, and the order placed last), then "Review total" or the quote
// with the buttons that place the order, the progress while busy and the error.
class OrderPanel final : public QFrame {
    Q_OBJECT
public:
    explicit OrderPanel(NativeRegister& pos, QWidget* parent = nullptr);
    void render();

private:
    void renderLines();
    void renderQuote();

    NativeRegister& m_register;
    QPushButton* m_details;
    QLabel* m_summary;
    QWidget* m_empty;
    QFrame* m_placedBanner;
    QPushButton* m_printBill;
    QLabel* m_placed;
    QPushButton* m_split;
    QScrollArea* m_linesScroll;
    QVBoxLayout* m_linesLayout;
    std::vector<OrderLineRow*> m_rows;
    QWidget* m_quoteBox;
    QVBoxLayout* m_quoteLayout;
    QFrame* m_estimateBanner;
    QLabel* m_estimate;
    QPushButton* m_review;
    QPushButton* m_send;
    QPushButton* m_collect;
    QProgressBar* m_progress;
    QLabel* m_error;
};

} // namespace brovana
