// Re-reading an edited tag text, then writing the block back and reading it once more.
#include <string>

#include "fuzz_support.h"
#include "records/game_tags.h"

using namespace pavlor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetForInput();
    std::string text(reinterpret_cast<const char*>(data), size);
    GameTags info;
    InitGameTags(info);
    if (ParseTagsText(text.c_str(), info) == 0) {
        std::string block = TagsText(info);
        GameTags again;
        InitGameTags(again);
        ParseTagsText(block.c_str(), again);
        ClearGameTags(again);
    }
    ClearGameTags(info);
    return 0;
}
