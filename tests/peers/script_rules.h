// What the scripted peers share: the reply rules of their scripts, the glob patterns the rules
// and waits match received lines with, and the escapes of the texts they send.
#pragma once

#include <string>
#include <vector>

namespace peers {

// "on PATTERN => TEXT"; an empty reply answers nothing.
struct Rule {
    std::string pattern;
    std::string reply;
};

inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// $1..$9 become the captures; \n \r \t \a \\ and \xHH become the bytes they name.
inline std::string Unescape(const std::string& text, const std::vector<std::string>& captures) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '$' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            size_t k = static_cast<size_t>(text[++i] - '1');
            if (k < captures.size()) out += captures[k];
            continue;
        }
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        char e = text[++i];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'a':
                out += '\a';
                break;
            case 'x':
                if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                    HexValue(text[i + 2]) >= 0) {
                    out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
                    i += 2;
                }
                break;
            default:
                out += e;
        }
    }
    return out;
}

// Glob match of the whole line; the stars' texts are collected in order.
inline bool Matches(const char* p, const char* s, std::vector<std::string>& captures) {
    if (*p == '\0') return *s == '\0';
    if (*p == '*') {
        for (const char* t = s;; ++t) {
            captures.emplace_back(s, t);
            if (Matches(p + 1, t, captures)) return true;
            captures.pop_back();
            if (*t == '\0') return false;
        }
    }
    if (*s == '\0') return false;
    if (*p != '?' && *p != *s) return false;
    return Matches(p + 1, s + 1, captures);
}

inline bool Matches(const std::string& pattern, const std::string& line,
                    std::vector<std::string>& captures) {
    captures.clear();
    return Matches(pattern.c_str(), line.c_str(), captures);
}

// What the first rule that matches line sends, its newline included; "" when no rule matches
// or the one that does answers nothing.
inline std::string ReplyTo(const std::vector<Rule>& rules, const std::string& line) {
    std::vector<std::string> captures;
    for (const Rule& rule : rules) {
        if (!Matches(rule.pattern, line, captures)) continue;
        if (rule.reply.empty()) return "";
        return Unescape(rule.reply, captures) + "\n";
    }
    return "";
}

// The argument of an "on" step.
inline Rule RuleOf(const std::string& argument) {
    size_t arrow = argument.find(" => ");
    if (arrow == std::string::npos) return {argument, ""};
    return {argument.substr(0, arrow), argument.substr(arrow + 4)};
}

// A script line: its first word, and the rest after one blank.
inline void SplitStep(const std::string& step, std::string& verb, std::string& argument) {
    size_t blank = step.find(' ');
    verb = step.substr(0, blank);
    argument = blank == std::string::npos ? "" : step.substr(blank + 1);
}

}  // namespace peers
