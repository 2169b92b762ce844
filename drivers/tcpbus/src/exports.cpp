// TcpBus: the exported entry points over the Modbus TCP client.
#include "nd/drv/tcpbus.h"

ND_DRIVER_EXPORTS(nd::drv::tcp::Driver)
