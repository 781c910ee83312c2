#pragma once

#include "core/json.h"
#include "offline/escpos.h"

#include <string>
#include <vector>

namespace brovana {

// A printout independent of the paper: lines with their emphasis, laid out for a width only
// when a printer takes it.
struct PrintLine {
    enum class Kind { Text, Pair, Rule };
    Kind kind = Kind::Text;
    // The line, or the left side of a pair.
    std::string text{};
    // The right side of a pair (an amount), kept on the line's right edge.
    std::string right{};
    bool bold = false;
    // Double width and height.
    bool large = false;
    escpos::Align align = escpos::Align::Left;
};

struct PrintDocument {
    std::vector<PrintLine> lines{};
    // Whether the cash drawer opens with it (a cash payment's receipt).
    bool opensDrawer = false;

    PrintDocument& text(std::string line, bool bold = false, bool large = false,
                        escpos::Align align = escpos::Align::Left);
    PrintDocument& pair(std::string left, std::string right, bool bold = false);
    PrintDocument& rule();
};

Json documentJson(const PrintDocument& document);
// Read leniently: what is not a line is left out.
PrintDocument documentFromJson(const Json& json);

// The document on paper of this many columns, as plain text: long lines wrap at words, large
// lines at half the width, and nothing is cut off.
std::string plainText(const PrintDocument& document, int columns);

// The bytes of one printer job: initialise, code page, an optional drawer pulse, the lines, a
// partial cut and a status query whose answer shows the printer read all of it. A reprint
// starts with "REPRINT".
std::string escposJob(const PrintDocument& document, int columns, bool reprint, bool openDrawer);

} // namespace brovana
