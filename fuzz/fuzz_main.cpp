// One libFuzzer program per target: QUORVIX_FUZZ_TARGET names the entry
// function of fuzz_entries.h that every input goes to.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_entries.h"

#ifndef QUORVIX_FUZZ_TARGET
#error "QUORVIX_FUZZ_TARGET names the entry function"
#endif

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    quorvix::fuzz::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return quorvix::fuzz::QUORVIX_FUZZ_TARGET(data, size);
}
