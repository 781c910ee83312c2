#pragma once

#include <QAbstractButton>

namespace brovana::ui {

// An on/off switch with its title on the left and the track on the right; its accessible name is
// the title. Space and a click toggle it.
class Switch final : public QAbstractButton {
    Q_OBJECT
public:
    Switch(const QString& title, const QString& objectName, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace brovana::ui
