// Comments attached to positions of the game record, and the comment editor entry.
#pragma once

#include <string>
#include <string_view>

namespace pavlor {

void EditCommentCommand();
// The comment editor's OK: the text replaces the comment of that position ("" removes it).
void ReplaceComment(int index, std::string_view text);
// The "Comment on 12.. Nf6" style title for the move that led to position index.
std::string CommentTitle(const char* prefix, int index);
// Pops up the comment of position index, if it has one.
void ShowCommentOfPosition(int index);

}  // namespace pavlor
