// Copying games and positions to the clipboard and pasting them back. Games travel through a
// temporary file, so that exactly the file writer and the file loader are used.
#pragma once

#include <string>
#include <string_view>

namespace pavlor {

bool CopyTextToClipboard(std::string_view text);
bool PasteTextFromClipboard(std::string& text);
void CopyGameToClipboard();
void PasteGameFromClipboard();
void PasteFenFromClipboard();

}  // namespace pavlor
