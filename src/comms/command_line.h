// Splitting a command line into program arguments, the way a shell would, but without running one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pavlor {

// Blanks separate arguments; single quotes keep everything literally; double quotes keep blanks
// and allow \" \\ \$ \` escapes; outside quotes a backslash takes the next character literally.
// Returns 0, or EINVAL for an unterminated quote or trailing backslash, or an empty line.
int SplitCommandLine(std::string_view commandLine, std::vector<std::string>& arguments);
// text quoted so that SplitCommandLine gives it back as exactly one argument.
std::string QuoteArgument(std::string_view text);

}  // namespace pavlor
