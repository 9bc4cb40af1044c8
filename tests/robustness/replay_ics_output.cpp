// The ics_output fuzz target, built into the tests to replay the inputs it once failed on.
#define LLVMFuzzerTestOneInput PavlorReplay_ics_output
#include "../../fuzz/ics_output_fuzzer.cpp"
