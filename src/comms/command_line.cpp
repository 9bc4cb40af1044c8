/*
 * Splits a command line into words with shell-like quoting, and quotes a word for the reverse
 * trip. A single pass over the text collects characters into the current word, with the quote
 * readers consuming up to their closing mark. On failure the caller gets an error code and an
 * empty argument list.
 */
#include "comms/command_line.h"

#include <cerrno>

namespace pavlor {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool EscapableInDoubleQuotes(char c) {
    return c == '"' || c == '\\' || c == '$' || c == '`';
}

struct Splitter {
    std::string_view text;
    size_t at = 0;
    std::string word;
    bool inWord = false;

    bool AtEnd() const { return at >= text.size(); }
    char Next() { return text[at++]; }

    // Returns false on an unterminated quote.
    bool SingleQuoted() {
        while (!AtEnd()) {
            char c = Next();
            if (c == '\'') return true;
            word += c;
        }
        return false;
    }

    bool DoubleQuoted() {
        while (!AtEnd()) {
            char c = Next();
            if (c == '"') return true;
            // Before other characters the backslash stays in the word: "a\n" keeps both the
            // backslash and the n.
            if (c == '\\' && !AtEnd() && EscapableInDoubleQuotes(text[at])) c = Next();
            word += c;
        }
        return false;
    }

    void EndWord(std::vector<std::string>& arguments) {
        // Tests inWord rather than the word's length, so '' yields an empty argument while a run
        // of blanks yields none.
        if (inWord) arguments.push_back(std::move(word));
        word.clear();
        inWord = false;
    }

    int Run(std::vector<std::string>& arguments) {
        while (!AtEnd()) {
            char c = Next();
            if (IsBlank(c)) {
                EndWord(arguments);
                continue;
            }
            // Quotes do not end a word, so a'b c'd becomes the single argument ab cd.
            inWord = true;
            if (c == '\'' && !SingleQuoted()) return EINVAL;
            if (c == '"' && !DoubleQuoted()) return EINVAL;
            if (c == '\\') {
                if (AtEnd()) return EINVAL;
                word += Next();
            } else if (c != '\'' && c != '"') {
                word += c;
            }
        }
        EndWord(arguments);
        return 0;
    }
};

}  // namespace

int SplitCommandLine(std::string_view commandLine, std::vector<std::string>& arguments) {
    arguments.clear();
    Splitter splitter{commandLine};
    int error = splitter.Run(arguments);
    if (error == 0 && arguments.empty()) error = EINVAL;
    if (error != 0) arguments.clear();
    return error;
}

std::string QuoteArgument(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        // A quote cannot appear inside single quotes, so it closes them, adds an escaped quote and
        // reopens: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace pavlor
