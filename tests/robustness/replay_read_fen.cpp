// The read_fen fuzz target, built into the tests to replay the inputs it once failed on.
#define LLVMFuzzerTestOneInput PavlorReplay_read_fen
#include "../../fuzz/read_fen_fuzzer.cpp"
