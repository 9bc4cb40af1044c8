// The main window's one-line message area.
#pragma once

#include <string>
#include <string_view>

namespace pavlor {

inline constexpr size_t MessageLineLimit = 255;

// The line shown for a text and its extra text: the text cut to the limit, then, when there is
// room for the two-blank separator, the extra text cut to what is left.
std::string ComposeMessageLine(std::string_view text, std::string_view extra);

}  // namespace pavlor
