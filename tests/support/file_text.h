// Whole-file reads and text counts that many tests check their output with.
#pragma once

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

namespace pavlor::test {

// The file's bytes as they are; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How often `part` occurs in `text`, overlaps included.
inline int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace pavlor::test
