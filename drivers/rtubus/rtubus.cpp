// RtuBus: the common serial frame over the Modbus RTU framing.
#include "nd/drv/modbus_serial.h"

ND_DRIVER_EXPORTS(nd::drv::SerialDriver<&nd::drv::modbus::RtuProtocol>)
