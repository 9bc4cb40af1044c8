// What the fuzz targets share, built into the tests with them.
#include "../../fuzz/fuzz_support.cpp"
