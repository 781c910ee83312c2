#pragma once

namespace brovana {

// Writes the program's standard output and error to the console of the process that started
// it; when there is none and a debugger is attached, to a console opened for the program.
void attachToConsole();

} // namespace brovana
