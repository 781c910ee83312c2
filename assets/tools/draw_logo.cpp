// Draws assets/brovana_logo.png: a rounded tile in the seed colour with a geometric "B".
// Build and run once when the mark changes:
//   cmake --build <build> --target brovana_draw_logo && <build>/bin/brovana_draw_logo out.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "brovana_logo.png";
    constexpr int size = 288;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Tile: the seed colour with a slightly darker lower edge.
    QLinearGradient tileFill(0, 0, 0, size);
    tileFill.setColorAt(0, QColor(0xFFF06A2E));
    tileFill.setColorAt(1, QColor(0xFFD94C12));
    p.setPen(Qt::NoPen);
    p.setBrush(tileFill);
    p.drawRoundedRect(QRectF(8, 8, size - 16, size - 16), 64, 64);

    // The "B": a stem and two bowls, the lower one wider, with counters cut out.
    const qreal left = 86, top = 62, bottom = 226, stem = 34, mid = 140;
    const auto rounded = [](QRectF r, qreal radius) {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        return path;
    };
    QPainterPath stemPath;
    stemPath.addRect(QRectF(left, top, stem + 24, bottom - top));
    const QPainterPath outer =
        stemPath.united(rounded(QRectF(left, top, 104, mid - top + 6), 40))
            .united(rounded(QRectF(left, mid - 6, 122, bottom - mid + 6), 46));
    const QPainterPath counters =
        rounded(QRectF(left + stem, top + 28, 104 - stem - 30, mid - top - 46), 14)
            .united(rounded(QRectF(left + stem, mid + 22, 122 - stem - 32, bottom - mid - 50), 16));
    const QPainterPath letter = outer.subtracted(counters);
    p.setBrush(Qt::white);
    p.drawPath(letter);

    // A small dot beside the letter: the plate of a served order.
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(QPointF(218, 84), 13, 13);
    p.end();
    return image.save(output) ? 0 : 1;
}
