// Small text helpers used all over the back end.
#pragma once

#include <optional>
#include <string>

namespace pavlor {

// The first occurrence of pattern in text (bytes compared), or nullptr.
const char* FindText(const char* text, const char* pattern);
// The same ignoring the case of ASCII letters.
const char* FindTextNoCase(const char* text, const char* pattern);
// 1 when a sorts after b, -1 before, 0 equal; lower-cased characters compared as signed bytes.
int CompareNoCase(const char* a, const char* b);
// ASCII letters only, whatever the locale; inline for the scanner's loops.
inline char UpperCaseChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char LowerCaseChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// A new owned copy; none for a null text or when memory runs out.
std::optional<std::string> CopyToNewText(const char* text);
// Drops the old owned text and keeps a copy of text (none for a null text).
void ReplaceOwnedText(const char* text, std::optional<std::string>& owned);
void ReplaceOwnedText(const char* text, std::string& owned);
// Today's local date as "YYYY.MM.DD".
std::string PgnDateToday();

}  // namespace pavlor
