/*
 * Turns the plies from backwardMost up to forwardMost of the game record into text, as wrapped PGN
 * movetext or as old-style lines of one full move each. Both walk the plies in order and put a
 * ply's comment, formatted by CommentBlock, before its move. The comment stored at forwardMost,
 * after the last move, is left to the caller.
 */
#include "records/movetext_writer.h"

#include <string_view>

#include "controller/game_record.h"

namespace pavlor {

namespace {

std::string_view SanOf(int ply) {
    return gameRecord.sanText[ply].data();
}

const std::string& CommentOf(int ply) {
    return gameRecord.comments[ply];
}

// The scanner reads a parenthesised comment back whole when its own parentheses are balanced
// and at most one level deep.
bool ReadsBackInParentheses(const std::string& text) {
    if (text.size() < 2) return false;
    // Depth may reach 1 but not 2: "a (b)" passes, "a ((b))" and "a) (b" do not.
    int depth = 0;
    for (char c : text) {
        if (c == '(' && ++depth > 1) return false;
        if (c == ')' && --depth < 0) return false;
    }
    return depth == 0;
}

// Fills lines of at most PgnLineLength characters, one space between words.
class LineFiller {
  public:
    explicit LineFiller(std::string& out) : out_(out) {}
    void Word(std::string_view word) {
        if (word.empty()) return;
        bool space = length_ > 0;
        // The separating space counts too: after 72 characters a two-letter word fills the line to
        // exactly 75, while a three-letter word would make 76 and starts a new line.
        if (word.size() + (space ? 1 : 0) + length_ > PgnLineLength) {
            out_ += '\n';
            length_ = 0;
        } else if (space) {
            out_ += ' ';
            ++length_;
        }
        out_ += word;
        length_ += word.size();
    }
    void EndLine() {
        if (length_ > 0) out_ += '\n';
        length_ = 0;
    }

  private:
    std::string& out_;
    size_t length_ = 0;
};

std::string MoveNumberText(int ply, int start, bool numberBlack) {
    // Numbers count from the start of the record, not from ply 0. With start 3, ply 3 gives "1..."
    // and ply 4 gives "2.".
    int number = ((start % 2) + ply - start) / 2 + 1;
    if (ply % 2 == 0) return std::to_string(number) + ".";
    if (numberBlack) return std::to_string(number) + "...";
    return "";
}

int OldStyleNumber(int ply) {
    return (ply - (gameRecord.backwardMost & ~1)) / 2 + 1;
}

}  // namespace

std::string CommentBlock(const std::string& comment, char open, char close, const char* lead) {
    if (comment.find(close) == std::string::npos)
        return std::string(1, open) + lead + comment + close + "\n";
    if (ReadsBackInParentheses(comment)) return std::string("(") + lead + comment + ")\n";
    // Last resort, which alters the text: "x } (" has unbalanced parentheses, so it is written as
    // {x ) (}.
    std::string text = comment;
    for (char& c : text)
        if (c == close) c = ')';
    return std::string(1, open) + lead + text + close + "\n";
}

std::string PgnMovetext() {
    std::string out;
    LineFiller line(out);
    bool numberBlack = true;
    int start = gameRecord.backwardMost;
    for (int ply = start; ply < gameRecord.forwardMost; ++ply) {
        if (!CommentOf(ply).empty()) {
            // The comment goes straight into out, past the filler, so the open line must end first
            // to bring its length count back to 0.
            line.EndLine();
            out += CommentBlock(CommentOf(ply), '{', '}', "\n");
            // A comment separates Black's move from White's, so the number is repeated, as in
            // "12...".
            numberBlack = true;
        }
        line.Word(MoveNumberText(ply, start, numberBlack));
        numberBlack = false;
        std::string_view san = SanOf(ply);
        line.Word(san.substr(0, san.find(' ')));
    }
    line.EndLine();
    return out;
}

std::string OldStyleMoves() {
    std::string out;
    int ply = gameRecord.backwardMost;
    int end = gameRecord.forwardMost;
    while (ply < end) {
        if (!CommentOf(ply).empty()) out += CommentBlock(CommentOf(ply), '[', ']', "");
        int number = OldStyleNumber(ply);
        // An odd ply gets here when the record starts with Black to move, or when a comment before
        // Black's reply split the pair.
        if (ply % 2 == 1) {
            out += std::to_string(number) + ". ...  " + std::string(SanOf(ply)) + "\n";
            ++ply;
            continue;
        }
        out += std::to_string(number) + ". " + std::string(SanOf(ply)) + "  ";
        ++ply;
        // Black's reply shares the line only if it exists and has no comment of its own; otherwise
        // the next pass writes the comment first.
        if (!CommentOf(ply).empty() || ply >= end) {
            out += "\n";
        } else {
            out += std::string(SanOf(ply)) + "\n";
            ++ply;
        }
    }
    return out;
}

}  // namespace pavlor
