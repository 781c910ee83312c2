/*
 * Draws icons from SVG fragments at the moment they are needed, at the size asked for. icon() only
 * stores a name and a colour in an engine; each paint or pixmap request goes through render, which
 * has svgFor wrap the named fragment in a complete SVG document, decodes that with Qt's image
 * reader and fades the result when the colour is not opaque. The engine keeps no finished images.
 * Both name tables are built on first use and only read afterwards.
 */
#include "ui/icons.h"

#include <QBuffer>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <map>

namespace brovana::ui {

namespace {

// 24 × 24 shapes, stroked in the icon colour (fill="c" fills them instead).
const std::map<std::string_view, const char*>& shapes() {
    // The keys view string literals, so they stay valid for the whole run. Each value is a
    // fragment without the enclosing svg element. A line as short as "v.1" draws a dot: with round
    // caps and a stroke 1.9 wide it becomes a spot about that size. The marker fill="c" must be
    // written exactly so, because svgFor finds it by plain text search.
    static const std::map<std::string_view, const char*> table = {
        {"menu", R"(<path d="M4 6h16M4 12h16M4 18h16"/>)"},
        {"refresh", R"(<path d="M20 12a8 8 0 1 1-2.34-5.66L20 8.5"/><path d="M20 3.5v5h-5"/>)"},
        {"logout", R"(<path d="M10 4H5v16h5"/><path d="M14.5 8l4 4-4 4"/><path d="M18.5 12H9"/>)"},
        {"search", R"(<circle cx="11" cy="11" r="6.5"/><path d="M20 20l-4.3-4.3"/>)"},
        {"mail",
         R"(<rect x="3" y="5" width="18" height="14" rx="2.5"/><path d="M3.5 7.5l8.5 6 8.5-6"/>)"},
        {"lock",
         R"(<rect x="5" y="10.5" width="14" height="10" rx="2.5"/><path d="M8 10.5V7.5a4 4 0 0 1 8 0v3"/>)"},
        {"eye",
         R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)"},
        {"eye-off",
         R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/><path d="M3.5 3.5l17 17"/>)"},
        {"arrow-forward", R"(<path d="M5 12h14M13 6l6 6-6 6"/>)"},
        {"arrow-back", R"(<path d="M19 12H5M11 6l-6 6 6 6"/>)"},
        {"cloud",
         R"(<path d="M7 19h10.5a4.5 4.5 0 0 0 .4-8.98A6.5 6.5 0 0 0 5.6 9.3 4.9 4.9 0 0 0 7 19z"/>)"},
        {"cloud-off",
         R"(<path d="M7 19h10.5a4.5 4.5 0 0 0 .4-8.98A6.5 6.5 0 0 0 5.6 9.3 4.9 4.9 0 0 0 7 19z"/><path d="M3 3l18 18"/>)"},
        {"cloud-done",
         R"(<path d="M7 19h10.5a4.5 4.5 0 0 0 .4-8.98A6.5 6.5 0 0 0 5.6 9.3 4.9 4.9 0 0 0 7 19z"/><path d="M9.2 13.8l2.1 2.1 3.8-3.9"/>)"},
        {"sync",
         R"(<path d="M4.5 11a7.5 7.5 0 0 1 13-4.2L19.5 9"/><path d="M19.5 4v5h-5"/><path d="M19.5 13a7.5 7.5 0 0 1-13 4.2L4.5 15"/><path d="M4.5 20v-5h5"/>)"},
        {"error",
         R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5"/><path d="M12 16.5v.1"/>)"},
        {"info", R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5"/><path d="M12 7.5v.1"/>)"},
        {"inbox",
         R"(<path d="M4 13.5L6.5 5h11l2.5 8.5V19a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1z"/><path d="M4 13.5h4.5l1.2 2.2h4.6l1.2-2.2H20"/>)"},
        {"chevron-right", R"(<path d="M9.5 6l6 6-6 6"/>)"},
        {"chevron-left", R"(<path d="M14.5 6l-6 6 6 6"/>)"},
        {"chevron-down", R"(<path d="M6 9.5l6 6 6-6"/>)"},
        {"more",
         R"(<circle cx="5" cy="12" r="1.7" fill="c"/><circle cx="12" cy="12" r="1.7" fill="c"/><circle cx="19" cy="12" r="1.7" fill="c"/>)"},
        {"close", R"(<path d="M6 6l12 12M18 6L6 18"/>)"},
        {"restaurant",
         R"(<path d="M5 3v5.5a3 3 0 0 0 6 0V3"/><path d="M8 3v18"/><path d="M18.5 21V3c-2.3 1.5-3.5 4.6-3.5 9h3.5"/>)"},
        {"gear",
         R"(<circle cx="12" cy="12" r="3"/><circle cx="12" cy="12" r="7"/><path d="M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9L7 7M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1"/>)"},
        {"shop",
         R"(<path d="M4.5 11v9h15v-9"/><path d="M3 10l2-6h14l2 6"/><path d="M3 10a3 3 0 0 0 6 0 3 3 0 0 0 6 0 3 3 0 0 0 6 0"/><path d="M10 20v-5h4v5"/>)"},
        {"wallet",
         R"(<path d="M19 7.5V5.5a1.5 1.5 0 0 0-1.5-1.5H5.5a2.5 2.5 0 0 0 0 5H19a1.5 1.5 0 0 1 1.5 1.5v8A1.5 1.5 0 0 1 19 20H5.5A2.5 2.5 0 0 1 3 17.5v-11"/><circle cx="16.5" cy="14.5" r="1.3" fill="c"/>)"},
        {"task",
         R"(<rect x="4" y="4" width="16" height="16" rx="3.5"/><path d="M8 12.2l2.8 2.8 5.2-6"/>)"},
        {"check", R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)"},
        {"edit", R"(<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13 7l4 4"/>)"},
        {"people",
         R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20a6.5 6.5 0 0 1 13 0"/><circle cx="17" cy="9" r="2.5"/><path d="M16.5 14.1a5 5 0 0 1 5.5 4.9"/>)"},
        {"person", R"(<circle cx="12" cy="8" r="4"/><path d="M4 21a8 8 0 0 1 16 0"/>)"},
        {"bag",
         R"(<path d="M5 8h14l-1.2 12.2a1 1 0 0 1-1 .8H7.2a1 1 0 0 1-1-.8z"/><path d="M9 10V6.5a3 3 0 0 1 6 0V10"/>)"},
        {"shield", R"(<path d="M12 3l8 3v6c0 4.8-3.4 8-8 9-4.6-1-8-4.2-8-9V6z"/>)"},
        {"grid",
         R"(<rect x="4" y="4" width="6.5" height="6.5" rx="1.5"/><rect x="13.5" y="4" width="6.5" height="6.5" rx="1.5"/><rect x="4" y="13.5" width="6.5" height="6.5" rx="1.5"/><rect x="13.5" y="13.5" width="6.5" height="6.5" rx="1.5"/>)"},
        {"dashboard",
         R"(<rect x="3.5" y="3.5" width="7.5" height="9.5" rx="1.5"/><rect x="13" y="3.5" width="7.5" height="5.5" rx="1.5"/><rect x="13" y="11" width="7.5" height="9.5" rx="1.5"/><rect x="3.5" y="15" width="7.5" height="5.5" rx="1.5"/>)"},
        {"receipt", R"(<path d="M6 3h12v18l-3-2-3 2-3-2-3 2z"/><path d="M9 8h6M9 12h6M9 16h3"/>)"},
        {"kitchen",
         R"(<path d="M4 10h16v7a3 3 0 0 1-3 3H7a3 3 0 0 1-3-3z"/><path d="M2 10h2M20 10h2"/><path d="M9 6.5c0-1.2 1-1.3 1-2.5M14 6.5c0-1.2 1-1.3 1-2.5"/>)"},
        {"table",
         R"(<path d="M2.5 8.5h19"/><path d="M5 8.5V20M19 8.5V20"/><path d="M5 14h14"/><path d="M4 8.5l1.5-3.5h13l1.5 3.5"/>)"},
        {"support",
         R"(<path d="M4.5 14v-2a7.5 7.5 0 0 1 15 0v2"/><rect x="3" y="13" width="4" height="6" rx="1.5"/><rect x="17" y="13" width="4" height="6" rx="1.5"/><path d="M19 19a3 3 0 0 1-3 3h-3"/>)"},
        {"plus", R"(<path d="M12 5v14M5 12h14"/>)"},
        {"minus", R"(<path d="M5 12h14"/>)"},
        {"download", R"(<path d="M12 4v11M7 10l5 5 5-5M5 20h14"/>)"},
        {"clock", R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.2 2"/>)"},
        {"open",
         R"(<path d="M14 4h6v6M20 4l-8.5 8.5"/><path d="M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5"/>)"},
        {"trend", R"(<path d="M3 17l6-6 4 4 8-8"/><path d="M15 7h6v6"/>)"},
        {"pending",
         R"(<circle cx="12" cy="12" r="9"/><circle cx="7.5" cy="12" r="1.2" fill="c"/><circle cx="12" cy="12" r="1.2" fill="c"/><circle cx="16.5" cy="12" r="1.2" fill="c"/>)"},
        {"boxes",
         R"(<rect x="3" y="12" width="8" height="8" rx="1"/><rect x="13" y="12" width="8" height="8" rx="1"/><rect x="8" y="3.5" width="8" height="8" rx="1"/>)"},
        {"restore",
         R"(<path d="M4 12a8 8 0 1 0 2.34-5.66L4 8.5"/><path d="M4 3.5v5h5"/><path d="M12 8v4.5l3 1.8"/>)"},
        {"link",
         R"(<path d="M10 14a4 4 0 0 0 5.66 0l3-3a4 4 0 0 0-5.66-5.66l-1 1"/><path d="M14 10a4 4 0 0 0-5.66 0l-3 3a4 4 0 0 0 5.66 5.66l1-1"/>)"},
        {"spark",
         R"(<path d="M12 3l1.9 5.6L19.5 10.5l-5.6 1.9L12 18l-1.9-5.6L4.5 10.5l5.6-1.9z"/><path d="M18.5 16v4M16.5 18h4"/>)"},
    };
    return table;
}

QByteArray svgFor(std::string_view name, const QColor& color) {
    const auto& table = shapes();
    const auto found = table.find(name);
    // at() throws for a missing key, so the fallback needs "grid" to stay in the table. The text
    // is copied into body, which leaves the table untouched by the replacement below.
    QByteArray body = found != table.end() ? found->second : table.at("grid");
    // HexRgb drops the alpha, which render applies later.
    const QByteArray colour = color.name(QColor::HexRgb).toLatin1();
    // With #336699 a marked circle gets fill="#336699" stroke="none". Without the second part it
    // would inherit the outer stroke and grow by half its width, from a radius of 1.7 to 2.65.
    body.replace("fill=\"c\"", "fill=\"" + colour + "\" stroke=\"none\"");
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
           "stroke=\"" +
           colour + "\" stroke-width=\"1.9\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" +
           body + "</svg>";
}

// Ignores the icon's on/off state, and of the modes only Disabled changes the drawing.
class ShapeIconEngine final : public QIconEngine {
public:
    ShapeIconEngine(std::string_view name, QColor color)
        : m_name(name)
        , m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Rendering in device pixels keeps the lines sharp: at ratio 2 a 24 × 24 rect is filled
        // from a 48 × 48 image, which the ratio set on it makes count as 24 × 24 again. With no
        // device the ratio is 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = render(rect.size() * ratio, mode);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return render(size, mode);
    }

    // QIcon needs a separate engine when it detaches from a shared one; the caller owns the
    // result.
    QIconEngine* clone() const override { return new ShapeIconEngine(m_name, m_color); }

private:
    QPixmap render(const QSize& size, QIcon::Mode mode) const {
        QColor color = m_color;
        // This replaces the colour's own alpha and does not multiply it: a colour at 0.5 is drawn
        // at 0.38 when disabled.
        if (mode == QIcon::Disabled)
            color.setAlphaF(0.38);
        QByteArray svg = svgFor(m_name, QColor(color.rgb()));
        // The buffer refers to svg without copying it, and the reader refers to the buffer, so
        // they must be declared in this order and svg must not change while it is read.
        QBuffer buffer(&svg);
        // The format is served by Qt's SVG image plugin; where that cannot be loaded, the read
        // fails and the result is an empty pixmap.
        QImageReader reader(&buffer, "svg");
        // Set before the read, so the shapes are rasterised at the final size and not enlarged as
        // pixels.
        reader.setScaledSize(size);
        QImage image = reader.read();
        if (image.isNull())
            return {};
        if (color.alphaF() < 1.0) {
            // The finished image is faded as a whole. Drawing the strokes themselves translucent
            // would show darker spots where two shapes of one icon overlap.
            QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter p(&faded);
            p.setOpacity(color.alphaF());
            p.drawImage(0, 0, image);
            // The painter must finish with the image before it is passed on.
            p.end();
            image = faded;
        }
        return QPixmap::fromImage(image);
    }

    // An owned copy, since the characters behind the view given to icon() may be gone when the
    // icon is painted.
    std::string m_name;
    QColor m_color;
};

} // namespace

QIcon icon(std::string_view name, QColor color) {
    // The QIcon takes ownership of the engine. Nothing is looked up here, so a misspelt name shows
    // only as a grid once drawn; hasIcon can tell beforehand.
    return QIcon(new ShapeIconEngine(name, color));
}

bool hasIcon(std::string_view name) {
    return shapes().contains(name);
}

// The match is exact, including case: "Accounts" gives "wallet", "accounts" gives "grid". The
// returned pointer is to a literal and stays valid. A name added here needs a drawing in shapes(),
// or it too ends as the grid.
const char* groupIcon(std::string_view group) {
    static const std::map<std::string_view, const char*> icons = {
        {"Service", "restaurant"},      {"Settings", "gear"},
        {"Management", "shop"},         {"Accounts", "wallet"},
        {"Platform Finance", "wallet"}, {"Tasks & Projects", "task"},
        {"Recruitment", "people"},      {"Customer", "bag"},
        {"Security", "shield"},         {"Platform Security", "shield"}};
    const auto found = icons.find(group);
    return found != icons.end() ? found->second : "grid";
}

} // namespace brovana::ui
