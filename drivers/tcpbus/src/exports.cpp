// TcpBus: the exported entry points over the Modbus TCP client.
#include "nd/drv/tcpbus.h"

extern "C" {
ND_DRIVER_EXPORT NdPortHandle NdAddPort(const char16_t* name, const char16_t* const* params) {
    return nd::drv::tcp::AddPort(name, params);
}
ND_DRIVER_EXPORT void NdDeletePort(NdPortHandle port) { nd::drv::tcp::DeletePort(port); }
ND_DRIVER_EXPORT NdDeviceHandle NdAddDevice(NdPortHandle port, const char16_t* name, const char16_t* const* params) {
    return nd::drv::tcp::AddDevice(port, name, params);
}
ND_DRIVER_EXPORT void NdDeleteDevice(NdDeviceHandle device) { nd::drv::tcp::DeleteDevice(device); }
ND_DRIVER_EXPORT int32_t NdOpenPort(NdPortHandle port, const void* params) {
    return nd::drv::tcp::OpenPort(port, params);
}
ND_DRIVER_EXPORT void NdClosePort(NdPortHandle port) { nd::drv::tcp::ClosePort(port); }
ND_DRIVER_EXPORT int32_t NdOpenDevice(NdDeviceHandle device) { return device ? 1 : 0; }
ND_DRIVER_EXPORT void NdCloseDevice(NdDeviceHandle) {}
ND_DRIVER_EXPORT int32_t NdProcess(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList) {
    return nd::drv::tcp::Process(port, readList, writeList);
}
ND_DRIVER_EXPORT void NdGetHelper(const NdHostHelper* helper) { nd::drv::SetHostHelper(helper); }
}
