#pragma once

#include <string>
#include <string_view>

namespace brovana::escpos {

// The commands of receipt printers (ESC/POS) that Brovana sends, as bytes.

enum class Align : char { Left = 0, Center = 1, Right = 2 };

// ESC @: clears the printer's modes and buffer.
std::string initialise();
// ESC t n: the character table; 0 is PC437, whose lower half is ASCII.
std::string codePage(int table);
// ESC E n.
std::string bold(bool on);
// GS ! n: double width and/or double height.
std::string size(bool doubleWidth, bool doubleHeight);
// ESC a n.
std::string align(Align alignment);
// ESC d n: prints the buffer and feeds n lines.
std::string feed(int lines);
// GS V 66 0: feeds to the cutter and cuts, leaving a hinge.
std::string partialCut();
// ESC p 0 25 250: a 50 ms pulse on drawer pin 2, then 500 ms off.
std::string drawerPulse();
// DLE EOT 1: asks for the printer status; the printer answers one byte once it has read
// everything before the question.
std::string statusQuery();

// Text that the PC437 table shows as meant: accents are dropped, a few symbols are spelled in
// ASCII, control characters become spaces, and anything else becomes "?". Never a byte that
// the printer would take as a command.
std::string printable(std::string_view utf8);

} // namespace brovana::escpos
