// One entry for every benchmark, whichever back-ends are built.

#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
