// RtuBus: the common serial frame over the Modbus RTU framing.
#include "nd/drv/modbus.h"

ND_SERIAL_DRIVER_EXPORTS(nd::drv::modbus::RtuProtocol())
