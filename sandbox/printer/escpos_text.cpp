/*
 * Works through ESC/POS byte streams one command at a time, either to find where the first status
 * query ends or to turn a whole job into readable text. Both walks share commandLength, which
 * tells them how far to jump, so a parameter byte is never mistaken for text or for a new command.
 * A command cut short ends either walk.
 */
#include "sandbox/printer/escpos_text.h"

namespace brovana::sandbox {

namespace {

constexpr char esc = 0x1b;
constexpr char gs = 0x1d;
constexpr char dle = 0x10;

// The length of the command at bytes[at] (which is ESC, GS or DLE); 0 when it is cut short.
std::size_t commandLength(std::string_view bytes, std::size_t at) {
    // The length depends on the second byte, so a lone lead byte at the end counts as cut short.
    if (at + 1 >= bytes.size())
        return 0;
    const char lead = bytes[at];
    const char code = bytes[at + 1];
    std::size_t length = 3;
    if (lead == esc && code == '@')
        length = 2;
    else if (lead == esc && code == 'p')
        length = 5;
    else if (lead == gs && code == 'V')
        length = at + 2 < bytes.size() && static_cast<unsigned char>(bytes[at + 2]) >= 65 ? 4 : 3;
    return at + length <= bytes.size() ? length : 0;
}

bool isCommand(char c) {
    return c == esc || c == gs || c == dle;
}

} // namespace

std::size_t statusQueryEnd(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (!isCommand(bytes[at])) {
            ++at;
            continue;
        }
        const std::size_t length = commandLength(bytes, at);
        if (length == 0)
            return std::string_view::npos;
        if (bytes[at] == dle && bytes[at + 1] == 0x04)
            return at + length;
        at += length;
    }
    return std::string_view::npos;
}

std::string escposText(std::string_view job, int columns) {
    std::string out;
    std::string line;
    bool bold = false;
    bool large = false;
    bool lineBold = false;
    bool lineLarge = false;
    // Double size is applied before the bold marks, so a bold, large "AB" becomes "**A B**" and
    // the marks stay unspaced.
    const auto endLine = [&] {
        std::string text = line;
        if (lineLarge) {
            std::string spaced;
            for (char c : text)
                spaced += std::string(1, c) + " ";
            text = spaced.substr(0, spaced.empty() ? 0 : spaced.size() - 1);
        }
        if (lineBold && !text.empty())
            text = "**" + text + "**";
        out += text + "\n";
        line.clear();
        lineBold = bold;
        lineLarge = large;
    };
    std::size_t at = 0;
    while (at < job.size()) {
        const char c = job[at];
        if (c == '\n') {
            endLine();
            ++at;
            continue;
        }
        if (!isCommand(c)) {
            // A line takes its style from its first character; a switch in mid-line shows from the
            // next line on.
            if (line.empty()) {
                lineBold = bold;
                lineLarge = large;
            }
            line += c;
            ++at;
            continue;
        }
        const std::size_t length = commandLength(job, at);
        if (length == 0)
            break;
        const char code = job[at + 1];
        if (c == esc && code == 'E')
            bold = job[at + 2] != 0;
        else if (c == gs && code == '!')
            large = job[at + 2] != 0;
        else if (c == esc && code == 'p')
            out += "[drawer]\n";
        else if (c == gs && code == 'V') {
            // Text still pending belongs above the cut, so it is ended first.
            if (!line.empty())
                endLine();
            std::string scissors;
            for (int i = 0; i < columns / 2; ++i)
                scissors += "8<";
            out += scissors.substr(0, static_cast<std::size_t>(columns)) + "\n";
        }
        at += length;
    }
    // A job need not end in a newline; the rest is kept as a last line.
    if (!line.empty())
        endLine();
    return out;
}

} // namespace brovana::sandbox
