// Texts of error boxes that carry a platform error code.
#pragma once

#include <string>
#include <string_view>

namespace pavlor {

// The system's text for a code, then the socket error table's, or none.
std::string ErrorCodeText(int errorCode);
// The message alone without a code; with one, "message:\n" and the code's text, or
// "message:\nError code N" when nothing knows the code.
std::string ErrorBoxText(std::string_view message, int errorCode);

}  // namespace pavlor
