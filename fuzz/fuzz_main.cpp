// One libFuzzer program per target: QUORVIX_FUZZ_TARGET names the entry
// function that every input goes to, QUORVIX_FUZZ_SETUP the process set-up
// its library needs.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_entries.h"
#ifdef QUORVIX_FUZZ_UI
#include "fuzz/fuzz_ui_entries.h"
#endif
#ifdef QUORVIX_FUZZ_CLOUD
#include "fuzz/fuzz_cloud_entries.h"
#endif

#ifndef QUORVIX_FUZZ_TARGET
#error "QUORVIX_FUZZ_TARGET names the entry function"
#endif
#ifndef QUORVIX_FUZZ_SETUP
#define QUORVIX_FUZZ_SETUP setUpProcess
#endif

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    quorvix::fuzz::QUORVIX_FUZZ_SETUP();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return quorvix::fuzz::QUORVIX_FUZZ_TARGET(data, size);
}
