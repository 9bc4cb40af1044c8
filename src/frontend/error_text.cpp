#include "frontend/error_text.h"

#include <cstring>

#include "comms/socket_errors.h"

namespace pavlor {

namespace {
// strerror invents "Unknown error N" for codes it does not know; the description table does not.
const char* SystemErrorText(int errorCode) {
    if (errorCode <= 0) return nullptr;
    return strerrordesc_np(errorCode);
}
}  // namespace

std::string ErrorCodeText(int errorCode) {
    if (const char* text = SystemErrorText(errorCode)) return std::string(text).substr(0, 512);
    if (const char* text = FindSocketErrorText(errorCode)) return text;
    return {};
}

std::string ErrorBoxText(std::string_view message, int errorCode) {
    std::string text(message);
    if (errorCode == 0) return text;
    std::string codeText = ErrorCodeText(errorCode);
    text += ":\n";
    text += codeText.empty() ? "Error code " + std::to_string(errorCode) : codeText;
    return text;
}

}  // namespace pavlor
