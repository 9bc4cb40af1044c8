// pavlor-bench moves [FEN]: the legal moves of a position in SAN on one line, then its mate state.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_registry.h"
#include "chess/perft.h"
#include "chess/rules.h"

namespace pavlor::bench {
namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w";
// Indexed directly by the value GetMateState returns, so the order has to match the MateState
// enumeration.
constexpr const char* kMateStateNames[] = {"NotInCheck", "InCheck", "Checkmate", "Stalemate"};

// Carries the position's flags and the result through ListLegalMoves' closure pointer. ply is 0
// with white to move and 1 with black.
struct Listing {
    RuleFlags flags;
    int ply;
    std::vector<std::string> sans;
};

// Finds the check mark by playing the move on a copy, as board is still needed for the moves that
// follow, and then testing the opponent's side with the flags of ply + 1. letter is 0 for a move
// that does not promote.
void AddSan(BoardSquares& board, Listing& listing, int fr, int ff, int tr, int tf, char letter) {
    char san[16];
    MoveToSan(board, listing.flags, EpAnyFile, fr, ff, tr, tf, letter, san);
    BoardSquares after = board;
    ApplyMoveToBoard(fr, ff, tr, tf, letter, after, VariantNormal);
    const MateState state =
        GetMateState(after, RuleFlagsForVariant(listing.ply + 1, VariantNormal), EpAnyFile);
    std::string text = san;
    if (state == InCheck) text += '+';
    if (state == Checkmate) text += '#';
    listing.sans.push_back(text);
}

void ListMove(BoardSquares& board, RuleFlags, MoveKind kind, int fr, int ff, int tr, int tf,
              void* closure) {
    auto& listing = *static_cast<Listing*>(closure);
    // A queen promotion stands for the whole choice and becomes four entries, one for each piece.
    if (kind == WhitePromotesQueen || kind == BlackPromotesQueen) {
        for (char letter : {'q', 'r', 'b', 'n'}) AddSan(board, listing, fr, ff, tr, tf, letter);
    } else {
        AddSan(board, listing, fr, ff, tr, tf, 0);
    }
}

int RunMoves(const std::vector<std::string>& args) {
    const std::string fen = args.empty() ? kStartFen : args[0];
    BoardSquares board;
    bool white = true;
    // A FEN contains spaces and has to be quoted as one argument; split into several it gets the
    // usage text.
    if (args.size() > 1 || !ReadPerftPosition(fen, board, white)) {
        std::fprintf(stderr, "usage: pavlor-bench moves [FEN]\n");
        return 2;
    }
    Listing listing{RuleFlagsForVariant(white ? 0 : 1, VariantNormal), white ? 0 : 1, {}};
    ListLegalMoves(board, listing.flags, EpAnyFile, ListMove, &listing);
    std::string line;
    for (const std::string& san : listing.sans) line += (line.empty() ? "" : " ") + san;
    // Without legal moves the first line is empty and the second still names the state.
    std::printf("%s\n%s\n", line.c_str(),
                kMateStateNames[GetMateState(board, listing.flags, EpAnyFile)]);
    return 0;
}

const RegisterSubcommand registered("moves", "[FEN]", RunMoves);

}  // namespace
}  // namespace pavlor::bench
