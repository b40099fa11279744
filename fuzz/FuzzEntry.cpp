// The libFuzzer entry of one fuzzer: VLM_FUZZ_TARGET names its target.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::VLM_FUZZ_TARGET(data, size);
}
