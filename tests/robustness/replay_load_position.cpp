// The load_position fuzz target, built into the tests to replay the inputs it once failed on.
#define LLVMFuzzerTestOneInput PavlorReplay_load_position
#include "../../fuzz/load_position_fuzzer.cpp"
