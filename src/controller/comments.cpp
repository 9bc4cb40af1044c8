/*
 * Shows, edits and replaces the comment stored for each position of the game record, titling it
 * with the move that led there.
 */
#include "controller/comments.h"

#include <cstdio>

#include "controller/game_record.h"
#include "frontend/services.h"

namespace pavlor {

namespace {

bool ValidIndex(int index) {
    return index >= 0 && index < MAX_MOVES;
}

}  // namespace

std::string CommentTitle(const char* prefix, int index) {
    // The start position has no move of its own to name.
    if (index <= 0 || !ValidIndex(index) || SanTextAt(index - 1)[0] == 0) return prefix;
    // Index 24 gives ply 23, an odd and so Black move: 23 / 2 + 1 is 12, shown as "12... Nf6".
    // Index 23 gives "12. " and White's move.
    int ply = index - 1;
    char title[128];
    std::snprintf(title, sizeof title, "%s on %d.%s%s", prefix, ply / 2 + 1,
                  ply % 2 == 0 ? " " : ".. ", SanTextAt(ply));
    return title;
}

void ShowCommentOfPosition(int index) {
    if (!ValidIndex(index) || gameRecord.comments[index].empty()) return;
    ShowCommentPopup(CommentTitle("Comment", index), gameRecord.comments[index]);
}

void EditCommentCommand() {
    int index = gameRecord.currentPly;
    OpenCommentEditor(index, CommentTitle("Edit comment", index), gameRecord.comments[index]);
}

void ReplaceComment(int index, std::string_view text) {
    if (!ValidIndex(index)) return;
    gameRecord.comments[index].assign(text);
}

}  // namespace pavlor
