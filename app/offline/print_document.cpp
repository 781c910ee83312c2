/*
 * Builds printouts line by line, stores them as JSON and reads them back, and lays them out as
 * plain text or as printer bytes. Lines are kept unwrapped, so one document can be laid out for
 * different paper widths. For both outputs, widthOf picks a line's width and rows breaks the line
 * up with the help of wrap. plainText then aligns with spaces through padded, whereas escposJob
 * sends alignment commands and leaves the rows unpadded.
 */
#include "offline/print_document.h"

#include "core/records.h"
#include "pricing/amounts.h"

#include <algorithm>

namespace brovana {

namespace {

using pricing::member;

constexpr const char* reprintMark = "*** REPRINT ***";

// Words wrapped into lines of at most width characters, the first line keeping the text's
// indent; a word longer than a line is split.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
    // The width must be at least 1, as widthOf ensures: at 0 the splitting loop below would never
    // shorten its word. The result holds at least one row, even for empty text, and rows relies on
    // that when it takes the last one.
    std::vector<std::string> lines;
    const std::size_t indent = std::min(text.find_first_not_of(' '), text.size());
    std::string line(indent < width ? indent : 0, ' ');
    bool hasWord = false;
    std::size_t at = indent;
    while (at < text.size()) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, space - at);
        at = space + 1;
        // Runs of spaces yield empty words; skipping them leaves a single space between words.
        if (word.empty())
            continue;
        if (line.size() + (hasWord ? 1 : 0) + word.size() > width) {
            // An indent alone gives way to the word.
            if (hasWord)
                lines.push_back(std::move(line));
            line.clear();
            hasWord = false;
        }
        // The line is empty whenever this loop runs, since a word wider than the paper cannot have
        // fitted above, so its pieces never overtake waiting text. At width 10 a word of 25
        // characters gives two rows of 10, and the last 5 stay to share a row with what follows.
        while (word.size() > width) {
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        line += (hasWord ? " " : "") + word;
        hasWord = true;
    }
    if (hasWord || lines.empty())
        lines.push_back(std::move(line));
    return lines;
}

// Centred text gets half of the free room, rounded down, on its left and nothing on its right: 5
// characters at width 10 get 2 spaces, or 5 when aligned right.
std::string padded(const std::string& line, std::size_t width, escpos::Align align) {
    if (line.size() >= width || align == escpos::Align::Left)
        return line;
    const std::size_t room = width - line.size();
    return std::string(align == escpos::Align::Center ? room / 2 : room, ' ') + line;
}

// The printed rows of one line at width characters, alignment still to be applied.
std::vector<std::string> rows(const PrintLine& line, std::size_t width) {
    if (line.kind == PrintLine::Kind::Rule)
        return {std::string(width, '-')};
    std::vector<std::string> out = wrap(escpos::printable(line.text), width);
    if (line.kind == PrintLine::Kind::Pair) {
        const std::string right = escpos::printable(line.right);
        std::string& last = out.back();
        // The right side joins the last row only if at least one space stays between: at width 20,
        // a left side of 7 and a right side of 9 get 4 spaces. Otherwise it takes its own row,
        // where the comparison keeps the unsigned subtraction from wrapping round.
        if (last.size() + 1 + right.size() <= width)
            last += std::string(width - last.size() - right.size(), ' ') + right;
        else
            out.push_back(std::string(width > right.size() ? width - right.size() : 0, ' ') +
                          right);
    }
    return out;
}

// Zero or negative columns count as 1, and so does a large line on one-column paper, where halving
// would give 0.
std::size_t widthOf(const PrintLine& line, int columns) {
    const std::size_t width = columns > 0 ? static_cast<std::size_t>(columns) : 1;
    return line.large ? std::max<std::size_t>(width / 2, 1) : width;
}

// documentFromJson compares against these same names, so a rename has to be made in both places; a
// kind it does not know reads back as text.
const char* kindName(PrintLine::Kind kind) {
    switch (kind) {
    case PrintLine::Kind::Pair:
        return "pair";
    case PrintLine::Kind::Rule:
        return "rule";
    case PrintLine::Kind::Text:
        break;
    }
    return "text";
}

const char* alignName(escpos::Align align) {
    switch (align) {
    case escpos::Align::Center:
        return "center";
    case escpos::Align::Right:
        return "right";
    case escpos::Align::Left:
        break;
    }
    return "left";
}

// At 15 characters the mark fits on one large row from 30 columns up; on narrower paper it wraps.
PrintLine markLine() {
    return {.text = reprintMark, .bold = true, .large = true, .align = escpos::Align::Center};
}

} // namespace

PrintDocument& PrintDocument::text(std::string line, bool bold, bool large, escpos::Align align) {
    lines.push_back({.text = std::move(line), .bold = bold, .large = large, .align = align});
    return *this;
}

PrintDocument& PrintDocument::pair(std::string left, std::string right, bool bold) {
    lines.push_back({.kind = PrintLine::Kind::Pair,
                     .text = std::move(left),
                     .right = std::move(right),
                     .bold = bold});
    return *this;
}

PrintDocument& PrintDocument::rule() {
    lines.push_back({.kind = PrintLine::Kind::Rule});
    return *this;
}

// Emphasis and alignment are written only where they differ from the PrintLine defaults, which
// documentFromJson gives back for absent fields.
Json documentJson(const PrintDocument& document) {
    Json lines = Json::array();
    for (const PrintLine& line : document.lines) {
        Json entry = {{"kind", kindName(line.kind)}, {"text", line.text}};
        if (line.kind == PrintLine::Kind::Pair)
            entry["right"] = line.right;
        if (line.bold)
            entry["bold"] = true;
        if (line.large)
            entry["large"] = true;
        if (line.align != escpos::Align::Left)
            entry["align"] = alignName(line.align);
        lines.push_back(std::move(entry));
    }
    return {{"lines", std::move(lines)}, {"opensDrawer", document.opensDrawer}};
}

PrintDocument documentFromJson(const Json& json) {
    PrintDocument document;
    // Comparing with true, rather than converting, makes a missing or non-boolean value count as
    // false.
    document.opensDrawer = member(json, "opensDrawer") == true;
    for (const Json& entry : records(member(json, "lines"))) {
        PrintLine line;
        const std::string kind = label(member(entry, "kind"));
        line.kind = kind == "pair"   ? PrintLine::Kind::Pair
                    : kind == "rule" ? PrintLine::Kind::Rule
                                     : PrintLine::Kind::Text;
        line.text = label(member(entry, "text"));
        line.right = label(member(entry, "right"));
        line.bold = member(entry, "bold") == true;
        line.large = member(entry, "large") == true;
        const std::string align = label(member(entry, "align"));
        line.align = align == "center"  ? escpos::Align::Center
                     : align == "right" ? escpos::Align::Right
                                        : escpos::Align::Left;
        document.lines.push_back(std::move(line));
    }
    return document;
}

std::string plainText(const PrintDocument& document, int columns) {
    std::string out;
    for (const PrintLine& line : document.lines) {
        const std::size_t width = widthOf(line, columns);
        for (const std::string& row : rows(line, width))
            out += padded(row, width, line.align) + "\n";
    }
    return out;
}

std::string escposJob(const PrintDocument& document, int columns, bool reprint, bool openDrawer) {
    // The pulse follows the openDrawer argument alone; document.opensDrawer is not read here, so
    // the decision lies with the caller.
    std::string out = escpos::initialise() + escpos::codePage(0);
    if (openDrawer)
        out += escpos::drawerPulse();
    // The modes after initialising; a command is sent only where a line changes one.
    escpos::Align align = escpos::Align::Left;
    bool bold = false;
    bool large = false;
    // The assignments inside the calls record each mode as it is sent. The reprint mark goes
    // through here too, so a plain line after it sends all three commands to switch back.
    const auto print = [&](const PrintLine& line) {
        if (line.align != align)
            out += escpos::align(align = line.align);
        if (line.bold != bold)
            out += escpos::bold(bold = line.bold);
        if (line.large != large)
            out += escpos::size(large = line.large, line.large);
        for (const std::string& row : rows(line, widthOf(line, columns)))
            out += row + "\n";
    };
    if (reprint)
        print(markLine());
    for (const PrintLine& line : document.lines)
        print(line);
    // Modes left on by the last line need no reset, because each job begins by initialising.
    return out + escpos::partialCut() + escpos::statusQuery();
}

} // namespace brovana
