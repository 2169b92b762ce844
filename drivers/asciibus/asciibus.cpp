// AsciiBus: the common serial frame over the Modbus ASCII framing.
#include "nd/drv/modbus.h"

ND_SERIAL_DRIVER_EXPORTS(nd::drv::modbus::AsciiProtocol())
