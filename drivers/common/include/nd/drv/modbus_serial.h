// The Modbus layer over the common serial frame: the RtuBus and AsciiBus protocol tables.
#pragma once

#include "nd/drv/frame.h"
#include "nd/drv/modbus.h"

namespace nd::drv::modbus {

const SerialProtocol& RtuProtocol();
const SerialProtocol& AsciiProtocol();

}  // namespace nd::drv::modbus
