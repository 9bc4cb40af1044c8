// The real-game corpus lives beside the checkout, not in it; a clone without it skips those tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace pavlor::test {

inline bool CorpusPresent() {
    return std::filesystem::is_directory(PAVLOR_CORPUS_DIR);
}

}  // namespace pavlor::test

#define PAVLOR_SKIP_WITHOUT_CORPUS()      \
    if (!::pavlor::test::CorpusPresent()) \
    GTEST_SKIP() << "no real-game corpus at " PAVLOR_CORPUS_DIR
