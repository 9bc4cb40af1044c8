// The engine_line fuzz target, built into the tests to replay the inputs it once failed on.
#define LLVMFuzzerTestOneInput PavlorReplay_engine_line
#include "../../fuzz/engine_line_fuzzer.cpp"
