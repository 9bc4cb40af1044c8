// The engine_features fuzz target, built into the tests to replay the inputs it once failed on.
#define LLVMFuzzerTestOneInput PavlorReplay_engine_features
#include "../../fuzz/engine_features_fuzzer.cpp"
