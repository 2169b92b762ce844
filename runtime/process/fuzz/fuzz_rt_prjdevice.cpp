// PrjDevice.xml as the runtime reads it: devices numbered in file order, names cut to 31.
#include <cstdint>
#include <cstdlib>

#include "nd/process/RealCom.h"

extern "C" int nd_fuzz_rt_prjdevice(const uint8_t* data, size_t size) {
    nd::rt::CRealCom com;
    com.ParseDeviceFile(data, size);
    int id = 0;
    for (const auto& d : com.Devices())
        if (d->devId != ++id || d->name.size() > 31 || !d->port) std::abort();
    for (const auto& p : com.Ports())
        if (p->name.size() > 31 || p->driverFile.size() < 4) std::abort();
    return 0;
}
