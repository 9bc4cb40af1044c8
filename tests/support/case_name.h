// Names for parameterized cases that are built from their texts.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

namespace pavlor::test {

// A readable name for a parameterized case: the letters and digits of its text, every run of
// anything else one underscore, then the case's index (texts may differ only in punctuation).
inline std::string CaseName(const std::string& text, std::size_t index) {
    std::string name;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
        if (name.size() >= 40) break;
    }
    if (!name.empty() && name.back() != '_') name += '_';
    return name + std::to_string(index);
}

}  // namespace pavlor::test
