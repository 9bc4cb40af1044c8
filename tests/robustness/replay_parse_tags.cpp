// The parse_tags fuzz target, built into the tests to replay the inputs it once failed on.
#define LLVMFuzzerTestOneInput PavlorReplay_parse_tags
#include "../../fuzz/parse_tags_fuzzer.cpp"
