#pragma once

#include <string>

namespace brovana::close_stamp {

// The size and modification time of a database file as a program of ours left it when it closed
// its connection, noted beside it (path + ".closed"), so that opening the file unchanged since can
// skip reading every page to look for damage: a cost that grows with the outlets' history.

// Whether the file is as it was noted; false when nothing was noted or the note is unreadable.
bool matches(const std::string& path);
// Notes the file as it is now; a note that cannot be written is left out (the next opening then
// reads the file whole).
void note(const std::string& path);

} // namespace brovana::close_stamp
