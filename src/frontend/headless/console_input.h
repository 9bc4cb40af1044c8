// Standard input of the headless program: ":" lines run commands by their menu names, other
// lines are typed moves. The server console (ics_console.h) reads its keyboard itself.
#pragma once

#include <string_view>

namespace pavlor {

class HeadlessFrontEnd;

// One line without its line end, on the main thread.
void HandleConsoleLine(std::string_view line);
// Standard input has ended, on the main thread.
void HandleConsoleEnd();
// Starts the thread that reads standard input (fd) and hands each line over.
void StartConsoleReader(HeadlessFrontEnd& frontEnd, int fd = 0);

}  // namespace pavlor
