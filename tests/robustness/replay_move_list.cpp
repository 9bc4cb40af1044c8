// The move_list fuzz target, built into the tests to replay the inputs it once failed on.
#define LLVMFuzzerTestOneInput PavlorReplay_move_list
#include "../../fuzz/move_list_fuzzer.cpp"
