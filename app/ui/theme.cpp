/*
 * Derives a set of colour roles from a seed and turns them into a style sheet, a palette and a
 * font for a widget tree. TonalPalette fixes hue and saturation and varies the lightness, and
 * fromSeed() picks a tone for each derived role. styleSheet() then writes the roles into a
 * template in place of names that start with @, and applyTheme() sets the outcome on a root
 * widget. A role added to the scheme reaches the sheet only through an entry in the replacement
 * table.
 */
#include "ui/theme.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>

namespace brovana::ui {

// Qt reports the hue of a grey as -1. It is raised to 0, which changes no colour because a grey
// has no saturation either. The scaled saturation is clamped, so a factor above 1 cannot leave the
// range fromHslF() accepts.
TonalPalette::TonalPalette(QColor key, double saturationFactor)
    : m_hue(std::max(0.0, double(key.toHsl().hslHueF())))
    , m_saturation(std::clamp(double(key.toHsl().hslSaturationF()) * saturationFactor, 0.0, 1.0)) {}

// The tone is the HSL lightness in percent: 42 becomes 0.42, and 120 is clamped to 100, which
// gives white for any hue. Equal tones of different hues need not look equally bright, so check
// the contrast by eye after changing a key colour.
QColor TonalPalette::tone(int tone) const {
    return QColor::fromHslF(m_hue, m_saturation, std::clamp(tone, 0, 100) / 100.0);
}

ColorScheme ColorScheme::fromSeed(QColor seed, QColor surface) {
    // These four share the seed's hue and differ in strength alone. The seed of brovana() has a
    // saturation of about 0.82, which gives roughly 0.82, 0.29, 0.05 and 0.10, so the two neutral
    // palettes are greys with a slight tint.
    const TonalPalette primary(seed, 1.0);
    const TonalPalette secondary(seed, 0.35);
    const TonalPalette neutral(seed, 0.06);
    const TonalPalette neutralVariant(seed, 0.12);
    // Error and warning have keys of their own, so they keep their red and amber when the seed
    // changes.
    const TonalPalette error(QColor(0xFFBA1A1A), 1.0);
    const TonalPalette warning(QColor(0xFFF2A100), 1.0);
    // Assign each role below: a QColor left at its default is invalid and would enter the style
    // sheet as black.
    ColorScheme s;
    s.primary = primary.tone(42);
    s.onPrimary = primary.tone(100);
    // A container and the colour drawn on it are kept far apart in tone, here 92 against 18, so
    // that text stays readable. Move both when changing one.
    s.primaryContainer = primary.tone(92);
    s.onPrimaryContainer = primary.tone(18);
    s.secondaryContainer = secondary.tone(93);
    s.onSecondaryContainer = secondary.tone(20);
    // Taken from the caller as it is, not from the seed, so a new seed may need a new surface to
    // match. The same goes for the input border, which is a constant.
    s.surface = surface;
    s.surfaceBright = neutral.tone(100);
    s.surfaceContainer = neutral.tone(95);
    s.surfaceContainerHigh = neutral.tone(92);
    s.onSurface = neutral.tone(12);
    s.onSurfaceVariant = neutralVariant.tone(35);
    s.outline = neutralVariant.tone(55);
    s.outlineVariant = neutralVariant.tone(88);
    s.inputBorder = QColor(inputBorderColor);
    s.error = error.tone(40);
    s.errorContainer = error.tone(94);
    s.onErrorContainer = error.tone(25);
    s.warningContainer = warning.tone(94);
    s.warningBorder = warning.tone(60);
    return s;
}

// Builds the scheme anew on each call. The inputs are constants, so the results are equal and
// callers need not share one.
ColorScheme ColorScheme::brovana() {
    return fromSeed(QColor(seedColor), QColor(surfaceColor));
}

namespace {
// Gives #rrggbb and drops any alpha; translucent colours go through hexA().
QString hex(const QColor& c) {
    return c.name(QColor::HexRgb);
}
// Alpha runs to 255, not to 1 or 100: the 20 used for a hovered button covers about 8 percent, the
// 97 of disabled text about 38.
QString hexA(const QColor& c, int alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}
} // namespace

QString styleSheet(const ColorScheme& s) {
    // Rules with brackets match dynamic properties. Qt evaluates them when a widget is polished,
    // so code that changes "invalid" or "current" on a styled widget has to unpolish and polish it
    // again. Inputs trade padding for border on focus or error: 1 + 7 and 2 + 6 both make 8
    // pixels, 1 + 10 and 2 + 9 both make 11, so the text does not jump. A borderless push button
    // is at least 22 + 2 * 8 = 38 high, and its radius of 19 makes the ends round.
    QString qss = QStringLiteral(R"(
* { color: @onSurface; font-size: 14px; }
QWidget[surface="page"] { background: @surface; }
QWidget[surface="white"] { background: @bright; }
QFrame[surface="card"] { background: @bright; border: 1px solid @outlineVariant; border-radius: 12px; }
QFrame[surface="card"][modified="true"] { background: @warnContainer; border: 1px solid @warnBorder; }
QFrame[surface="panel"] { background: @container; border: none; }
QFrame[surface="sheet"] { background: @bright; border-top-left-radius: 20px; border-top-right-radius: 20px; }
QFrame[surface="tile"] { background: @primaryContainer; border-radius: 10px; }
QFrame[surface="error-box"] { background: @errorContainer; border-radius: 10px; }
QLabel { background: transparent; }
QLabel[text-style="display"] { font-size: 26px; font-weight: 700; }
QLabel[text-style="headline"] { font-size: 20px; font-weight: 600; }
QLabel[text-style="title"] { font-size: 16px; font-weight: 600; }
QLabel[text-style="body-muted"] { color: @onSurfaceVariant; }
QLabel[text-style="caption"] { color: @onSurfaceVariant; font-size: 12px; }
QLabel[text-style="overline"] { color: @onSurfaceVariant; font-size: 11px; font-weight: 600; letter-spacing: 1px; }
QLabel[text-style="error"] { color: @error; font-size: 12px; }
QLabel[text-style="on-error"] { color: @onErrorContainer; }
QLabel[text-style="badge"] { background: @warnBorder; color: white; border-radius: 8px; padding: 1px 7px; font-size: 11px; font-weight: 600; }
QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit, QPlainTextEdit, QTextEdit {
    background: @bright; border: 1px solid @inputBorder; border-radius: 8px; padding: 7px 10px;
    selection-background-color: @primaryContainer; selection-color: @onPrimaryContainer; }
QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid @primary; padding: 6px 9px; }
QLineEdit[invalid="true"], QComboBox[invalid="true"], QPlainTextEdit[invalid="true"] { border: 2px solid @error; padding: 6px 9px; }
QLineEdit:disabled, QComboBox:disabled { color: @outline; background: @container; }
QComboBox::drop-down { border: none; width: 24px; }
QComboBox QAbstractItemView { background: @bright; border: 1px solid @outlineVariant; selection-background-color: @primaryContainer; selection-color: @onPrimaryContainer; }
QPushButton { border: none; border-radius: 19px; padding: 8px 16px; min-height: 22px; font-weight: 600; background: transparent; color: @primary; }
QPushButton:hover { background: @hoverPrimary; }
QPushButton:disabled { color: @disabled; }
QPushButton[variant="filled"] { background: @primary; color: @onPrimary; }
QPushButton[variant="filled"]:hover { background: @primaryHover; }
QPushButton[variant="filled"]:disabled { background: @disabledFill; color: @disabled; }
QPushButton[variant="tonal"] { background: @secondaryContainer; color: @onSecondaryContainer; }
QPushButton[variant="tonal"]:disabled { background: @disabledFill; color: @disabled; }
QPushButton[variant="outlined"] { border: 1px solid @outline; }
QPushButton[variant="outlined"]:disabled { border: 1px solid @disabledFill; }
QToolButton { border: none; border-radius: 18px; padding: 6px; background: transparent; }
QToolButton:hover { background: @hoverNeutral; }
QToolButton:checked { background: @secondaryContainer; }
QToolButton[variant="chip"] { border: 1px solid @outlineVariant; border-radius: 8px; padding: 5px 12px; }
QToolButton[variant="chip"]:checked { background: @secondaryContainer; border-color: @secondaryContainer; }
QToolButton[variant="nav-item"] { border-radius: 12px; padding: 8px 12px; text-align: left; }
QToolButton[variant="nav-item"][current="true"] { background: @primaryContainer; color: @onPrimaryContainer; font-weight: 600; }
QToolButton[variant="bottom-nav"] { border-radius: 14px; padding: 4px 6px; font-size: 12px; }
QToolButton[variant="bottom-nav"][current="true"] { color: @onPrimaryContainer; font-weight: 600; }
QProgressBar { border: none; background: @primaryContainer; max-height: 3px; min-height: 3px; }
QProgressBar::chunk { background: @primary; }
QScrollArea { border: none; background: transparent; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: @outlineVariant; border-radius: 3px; min-height: 30px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: @outlineVariant; border-radius: 3px; min-width: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QTableWidget, QTableView { background: @bright; border: none; gridline-color: @outlineVariant;
    selection-background-color: @primaryContainer; selection-color: @onPrimaryContainer; }
QTableWidget::item, QTableView::item { padding: 0 10px; border-bottom: 1px solid @outlineVariant; }
QHeaderView::section { background: @bright; color: @onSurfaceVariant; font-weight: 600; border: none;
    border-bottom: 1px solid @outlineVariant; padding: 8px 13px; }
QToolTip { background: @onSurface; color: white; border: none; padding: 4px 8px; }
QDialog { background: @bright; }
QMenu { background: @bright; border: 1px solid @outlineVariant; }
QMenu::item:selected { background: @primaryContainer; }
)");
    // The order matters, because the names are replaced as plain text with no regard to where a
    // word ends. A name that begins another must come after it: with "@primary" first,
    // "@primaryContainer" would turn into a hex colour followed by "Container". The hover and
    // disabled colours exist only here, derived from primary and onSurface.
    const std::pair<const char*, QString> roles[] = {
        {"@onSurfaceVariant", hex(s.onSurfaceVariant)},
        {"@onSurface", hex(s.onSurface)},
        {"@surface", hex(s.surface)},
        {"@bright", hex(s.surfaceBright)},
        {"@containerHigh", hex(s.surfaceContainerHigh)},
        {"@container", hex(s.surfaceContainer)},
        {"@outlineVariant", hex(s.outlineVariant)},
        {"@outline", hex(s.outline)},
        {"@inputBorder", hex(s.inputBorder)},
        {"@primaryContainer", hex(s.primaryContainer)},
        {"@onPrimaryContainer", hex(s.onPrimaryContainer)},
        {"@primaryHover", hex(s.primary.darker(112))},
        {"@primary", hex(s.primary)},
        {"@onPrimary", hex(s.onPrimary)},
        {"@secondaryContainer", hex(s.secondaryContainer)},
        {"@onSecondaryContainer", hex(s.onSecondaryContainer)},
        {"@errorContainer", hex(s.errorContainer)},
        {"@onErrorContainer", hex(s.onErrorContainer)},
        {"@error", hex(s.error)},
        {"@warnContainer", hex(s.warningContainer)},
        {"@warnBorder", hex(s.warningBorder)},
        {"@hoverPrimary", hexA(s.primary, 20)},
        {"@hoverNeutral", hexA(s.onSurface, 18)},
        {"@disabledFill", hexA(s.onSurface, 30)},
        {"@disabled", hexA(s.onSurface, 97)},
    };
    // Each pass replaces every occurrence of one name. The inserted values contain no @, so a
    // later pass cannot alter them.
    for (const auto& [name, value] : roles)
        qss.replace(QLatin1String(name), value);
    return qss;
}

// Starts from the root's own palette, so roles not named here keep their colours. The palette is
// set besides the sheet for painting that reads it directly, such as placeholder text. setColor()
// without a group also covers the disabled state, so the faded look of disabled controls has to
// come from the sheet's rules.
void applyTheme(QWidget* root, const ColorScheme& scheme) {
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, scheme.surface);
    palette.setColor(QPalette::Base, scheme.surfaceBright);
    palette.setColor(QPalette::AlternateBase, scheme.surfaceContainer);
    palette.setColor(QPalette::Text, scheme.onSurface);
    palette.setColor(QPalette::WindowText, scheme.onSurface);
    palette.setColor(QPalette::ButtonText, scheme.primary);
    palette.setColor(QPalette::Button, scheme.surfaceBright);
    palette.setColor(QPalette::Highlight, scheme.primary);
    palette.setColor(QPalette::HighlightedText, scheme.onPrimary);
    palette.setColor(QPalette::PlaceholderText, scheme.outline);
    palette.setColor(QPalette::ToolTipBase, scheme.onSurface);
    palette.setColor(QPalette::ToolTipText, scheme.surfaceBright);
    root->setPalette(palette);
    QFont font = root->font();
    // Same size as the sheet's rule for all widgets; change the two together, or text measured
    // with this font may differ from text the sheet styles.
    font.setPixelSize(14);
    root->setFont(font);
    // Makes Qt restyle the whole tree under the root, which is costly in a large window.
    root->setStyleSheet(styleSheet(scheme));
}

} // namespace brovana::ui
