// AsciiBus: the common serial frame over the Modbus ASCII framing.
#include "nd/drv/modbus_serial.h"

ND_DRIVER_EXPORTS(nd::drv::SerialDriver<&nd::drv::modbus::AsciiProtocol>)
