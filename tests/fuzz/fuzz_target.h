#pragma once
// Every fuzz target defines the libFuzzer entry point. Built with clang and VORANDEL_FUZZ=ON it
// links libFuzzer; otherwise corpus_runner.cpp supplies a main that feeds it each seed file.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
