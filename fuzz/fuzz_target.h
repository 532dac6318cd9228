// The entry point of a fuzz target, as libFuzzer calls it: one input, its
// bytes valid for the call only. Each fuzz_*.cpp defines it; libFuzzer's
// main, or replay_main.cpp, calls it. The return value is always 0.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
