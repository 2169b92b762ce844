// Any bytes read as a received log datagram: never past what arrived.
#include <cstdint>

#include "nd/infolog/InfoLogPkg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto rec = nd::infolog::ReadPkg(data, size)) {
        if (rec->data.size() > size || rec->text.size() * 2 > rec->data.size()) __builtin_trap();
    }
    return 0;
}
