// Users payload reader: any bytes are read or refused within their bounds, and what
// was read writes and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "nd/alarms/UserGrpMgr.h"
#include "nd/mfc_archive.h"

extern "C" int nd_fuzz_users_payload(const uint8_t* data, size_t size) {
    nd::alarms::TUserGrpUIMgr m;
    try {
        CArchive ar(std::span(data, size));
        m.ReadPayload(ar);
    } catch (const CArchiveException&) {
        return 0;
    }
    const auto bytes = m.PayloadBytes();
    nd::alarms::TUserGrpUIMgr back;
    CArchive ar(bytes);
    back.ReadPayload(ar);
    if (back.PayloadBytes() != bytes) std::abort();
    return 0;
}
