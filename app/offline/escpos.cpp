/*
 * Builds the byte strings that a receipt printer receives. Each command function answers one short
 * sequence put together by bytes(), and printable() turns arbitrary UTF-8 into text that can stand
 * between those sequences. Nothing is kept between calls, so a ticket is the results joined in the
 * order the printer should act on them.
 */
#include "offline/escpos.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <iterator>
#include <utility>

namespace brovana::escpos {

namespace {

constexpr char esc = 0x1b;
constexpr char gs = 0x1d;
constexpr char dle = 0x10;
constexpr char eot = 0x04;

// Appends byte by byte, so a zero argument stays in the string instead of ending it. Values above
// 127 keep their bit pattern: 250 becomes the byte 0xFA whether char is signed or not.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values)
        out += static_cast<char>(value);
    return out;
}

// Letters and symbols without an accent-free decomposition, and their usual ASCII spelling.
constexpr std::pair<char32_t, const char*> spelled[] = {
    {U'ß', "ss"}, {U'Æ', "AE"},  {U'æ', "ae"},  {U'Ø', "O"},   {U'ø', "o"},   {U'Œ', "OE"},
    {U'œ', "oe"}, {U'Ł', "L"},   {U'ł', "l"},   {U'Đ', "D"},   {U'đ', "d"},   {U'Þ', "Th"},
    {U'þ', "th"}, {U'€', "EUR"}, {U'£', "GBP"}, {U'₹', "INR"}, {U'‘', "'"},   {U'’', "'"},
    {U'“', "\""}, {U'”', "\""},  {U'–', "-"},   {U'—', "-"},   {U'…', "..."}, {U'•', "*"},
    {U'×', "x"},  {U'°', "o"},   {U'⁄', "/"},
};

} // namespace

std::string initialise() {
    return bytes({esc, '@'});
}

std::string codePage(int table) {
    return bytes({esc, 't', table});
}

std::string bold(bool on) {
    return bytes({esc, 'E', on ? 1 : 0});
}

std::string size(bool doubleWidth, bool doubleHeight) {
    // Width sits in bit 4 and height in bit 0, so both together give 0x11 and neither gives 0, the
    // normal size.
    return bytes({gs, '!', (doubleWidth ? 0x10 : 0) | (doubleHeight ? 0x01 : 0)});
}

std::string align(Align alignment) {
    return bytes({esc, 'a', static_cast<int>(alignment)});
}

std::string feed(int lines) {
    return bytes({esc, 'd', lines});
}

std::string partialCut() {
    return bytes({gs, 'V', 66, 0});
}

std::string drawerPulse() {
    return bytes({esc, 'p', 0, 25, 250});
}

std::string statusQuery() {
    return bytes({dle, eot, 1});
}

std::string printable(std::string_view utf8) {
    // Compatibility decomposition splits "é" into "e" and a combining accent, which the loop
    // drops, and "½" into "1⁄2", whose fraction slash the table spells "/".
    const QString decomposed = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                                   .normalized(QString::NormalizationForm_KD);
    std::string out;
    // Whole code points, not UTF-16 units: a symbol outside the basic plane yields one "?" rather
    // than two.
    for (const char32_t code : decomposed.toUcs4()) {
        if (code == U'\n' || (code >= 0x20 && code < 0x7f)) {
            out += static_cast<char>(code);
        } else if (QChar::isMark(code)) {
            continue;
        } else if (code < 0x20 || code == 0x7f || QChar::isSpace(code)) {
            out += ' ';
        } else {
            const auto found = std::find_if(std::begin(spelled), std::end(spelled),
                                            [&](const auto& entry) { return entry.first == code; });
            out += found == std::end(spelled) ? "?" : found->second;
        }
    }
    return out;
}

} // namespace brovana::escpos
