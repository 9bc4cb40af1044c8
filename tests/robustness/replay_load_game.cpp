// The load_game fuzz target, built into the tests to replay the inputs it once failed on.
#define LLVMFuzzerTestOneInput PavlorReplay_load_game
#include "../../fuzz/load_game_fuzzer.cpp"
