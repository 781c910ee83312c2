#pragma once

#include "pos/split_bill.h"

#include <QWidget>
#include <memory>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace brovana {

class RegisterDialogs;

// "Split bill" on screen ("split-bill"): the order and its balance, the way of splitting
// ("split-mode-equally", "split-mode-items", "split-mode-amounts"), the number of people
// ("split-people"), the editor of the way chosen (per unit of a line one toggle per guest,
// "split-unit-<u>-guest-<p>"; the amounts "split-amount-<i>"), and the parts, each with its share
// and its "Pay" button ("split-part-<i>-pay"), then what is paid and left ("split-progress"), why
// the split cannot be paid yet ("split-problem") and the error of the last payment
// ("split-error"). On a view wider than 760 the editor and the parts stand side by side.
class SplitBillView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 760;

    // The view's dialogs become the split's prompts while it lives.
    explicit SplitBillView(SplitBill& split, QWidget* parent = nullptr);
    ~SplitBillView() override;

    SplitBill& controller() const { return m_split; }

signals:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildModes();
    void render();
    void renderEditor();
    void renderUnits();
    void renderAmounts();
    void renderParts();
    void arrange();

    SplitBill& m_split;
    std::unique_ptr<RegisterDialogs> m_dialogs;
    QLabel* m_summary;
    std::vector<QToolButton*> m_modes;
    QSpinBox* m_people;
    QBoxLayout* m_body;
    QWidget* m_editor;
    QVBoxLayout* m_editorLayout;
    QWidget* m_partsBox;
    QVBoxLayout* m_partsLayout;
    QLabel* m_progress;
    QLabel* m_problem;
    QLabel* m_error;
    QProgressBar* m_busy;
    QPushButton* m_close;
    // What the editor was built for: it is built again only when these change.
    SplitBill::Mode m_editorMode = SplitBill::Mode::Equally;
    int m_editorPeople = 0;
    std::vector<std::vector<QToolButton*>> m_unitToggles;
    std::vector<QLineEdit*> m_amounts;
};

// Opens "Split bill" for the split over the window of `context`: a dialog over a wide window, the
// whole window over a narrow one. The dialog ("split-bill-dialog") owns the split.
QWidget* showSplitBill(QWidget* context, SplitBill* split);

} // namespace brovana
