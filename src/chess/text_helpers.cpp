/*
 * Searches, compares and copies C strings, and writes a date stamp. Both searches run one template
 * and differ only in the character test they pass in. Both replace functions take their copy from
 * CopyToNewText, so a null text and a failed allocation end the same way: with nothing, or with an
 * empty string.
 */
#include "chess/text_helpers.h"

#include <cstdio>
#include <ctime>
#include <new>

namespace pavlor {

namespace {

template <class Same>
const char* Find(const char* text, const char* pattern, Same same) {
    if (!text || !pattern) return nullptr;
    for (;; ++text) {
        // The inner loop cannot pass the end of text, since the terminator never equals a non-zero
        // pattern character.
        const char* t = text;
        const char* p = pattern;
        while (*p && same(*t, *p)) ++t, ++p;
        // Tested before the end of text, so an empty pattern matches even an empty text.
        if (!*p) return text;
        if (!*text) return nullptr;
    }
}

}  // namespace

const char* FindText(const char* text, const char* pattern) {
    return Find(text, pattern, [](char a, char b) { return a == b; });
}

const char* FindTextNoCase(const char* text, const char* pattern) {
    return Find(text, pattern, [](char a, char b) { return LowerCaseChar(a) == LowerCaseChar(b); });
}

int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // As signed values, bytes from 0x80 up sort before ASCII and even before the terminator.
        auto ca = static_cast<signed char>(LowerCaseChar(*a));
        auto cb = static_cast<signed char>(LowerCaseChar(*b));
        if (ca != cb) return ca > cb ? 1 : -1;
        if (ca == 0) return 0;
    }
}

std::optional<std::string> CopyToNewText(const char* text) {
    if (!text) return std::nullopt;
    try {
        return std::string(text);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

void ReplaceOwnedText(const char* text, std::optional<std::string>& owned) {
    owned.reset();
    owned = CopyToNewText(text);
}

void ReplaceOwnedText(const char* text, std::string& owned) {
    // Copied before the assignment, so text may point into owned; the overload above drops its old
    // string first.
    auto copy = CopyToNewText(text);
    owned = copy ? std::move(*copy) : std::string();
}

std::string PgnDateToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

}  // namespace pavlor
