/*
 * Builds the message line within MessageLineLimit: a 250-character text leaves room for the two
 * blanks and three characters of extra text.
 */
#include "frontend/message_line.h"

namespace pavlor {

std::string ComposeMessageLine(std::string_view text, std::string_view extra) {
    std::string line(text.substr(0, MessageLineLimit));
    if (extra.empty() || line.size() + 2 > MessageLineLimit) return line;
    if (!line.empty()) line += "  ";
    line.append(extra.substr(0, MessageLineLimit - line.size()));
    return line;
}

}  // namespace pavlor
