// Every input a fuzz target once crashed, hung or broke an invariant on (kept in inputs/TARGET/)
// goes through the same target again: it must now pass cleanly. Under the sanitizer build the
// same replay also catches memory and undefined-behaviour faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// The single list of targets, expanded once into declarations and once into table entries. A new
// name needs a linked function PavlorReplay_NAME, and its inputs go in a directory of the same
// name.
#define PAVLOR_REPLAY_TARGETS(X) \
    X(board_line)                \
    X(engine_features)           \
    X(engine_line)               \
    X(ics_output)                \
    X(load_game) X(load_position) X(move_list) X(parse_options) X(parse_tags) X(read_fen)

#define PAVLOR_DECLARE_REPLAY(name) \
    extern "C" int PavlorReplay_##name(const std::uint8_t* data, std::size_t size);
PAVLOR_REPLAY_TARGETS(PAVLOR_DECLARE_REPLAY)

namespace pavlor::test {
namespace {

namespace fs = std::filesystem;
using Replay = int (*)(const std::uint8_t*, std::size_t);

const std::map<std::string, Replay>& Targets() {
// Turns board_line, for example, into the pair "board_line" and PavlorReplay_board_line.
#define PAVLOR_TARGET_ENTRY(name) {#name, PavlorReplay_##name},
    static const std::map<std::string, Replay> targets{PAVLOR_REPLAY_TARGETS(PAVLOR_TARGET_ENTRY)};
    return targets;
}

struct KeptInput {
    std::string target;
    fs::path path;
};

const fs::path InputsDir() {
    return fs::path(PAVLOR_SOURCE_DIR) / "tests" / "robustness" / "inputs";
}

// Looks exactly one level down: files lying directly in the inputs directory and deeper
// subdirectories are passed over. A missing inputs directory yields an empty list.
std::vector<KeptInput> KeptInputs() {
    std::vector<KeptInput> inputs;
    if (!fs::is_directory(InputsDir())) return inputs;
    for (const auto& dir : fs::directory_iterator(InputsDir())) {
        if (!dir.is_directory()) continue;
        for (const auto& file : fs::directory_iterator(dir.path()))
            if (file.is_regular_file())
                inputs.push_back({dir.path().filename().string(), file.path()});
    }
    // Directory iteration has no specified order; sorting by path keeps the test order the same
    // between runs.
    std::sort(inputs.begin(), inputs.end(),
              [](const KeptInput& a, const KeptInput& b) { return a.path < b.path; });
    return inputs;
}

std::string ReadBytes(const fs::path& path) {
    // Binary mode keeps the bytes exactly as stored. A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class KeptFuzzInput : public ::testing::TestWithParam<KeptInput> {};

TEST_P(KeptFuzzInput, PassesItsTargetAgain) {
    const KeptInput& input = GetParam();
    auto target = Targets().find(input.target);
    // Ends the test for an unknown directory name, before the end iterator could be dereferenced
    // below.
    ASSERT_NE(target, Targets().end()) << "inputs/" << input.target << " names no fuzz target";
    std::string bytes = ReadBytes(input.path);
    EXPECT_EQ(target->second(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
}

// googletest accepts only letters, digits and underscores here, so load_game with a file "a-1"
// becomes "load_game_a_1". Names must also be unique, so files of one target have to differ in
// more than punctuation.
std::string InputName(const ::testing::TestParamInfo<KeptInput>& info) {
    std::string name = info.param.target + "_" + info.param.path.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, KeptFuzzInput, ::testing::ValuesIn(KeptInputs()), InputName);
// Without this, googletest reports a failure when there are no kept inputs and the suite therefore
// has no instances.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeptFuzzInput);

}  // namespace
}  // namespace pavlor::test
