// The board_line fuzz target, built into the tests to replay the inputs it once failed on.
#define LLVMFuzzerTestOneInput PavlorReplay_board_line
#include "../../fuzz/board_line_fuzzer.cpp"
