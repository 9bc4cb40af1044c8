// The parse_options fuzz target, built into the tests to replay the inputs it once failed on.
#define LLVMFuzzerTestOneInput PavlorReplay_parse_options
#include "../../fuzz/parse_options_fuzzer.cpp"
