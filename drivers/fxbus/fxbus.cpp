// FxBus: the common serial frame over its hexadecimal-text protocol table.
#include "nd/drv/textlink.h"

ND_DRIVER_EXPORTS(nd::drv::SerialDriver<&nd::drv::textlink::FxProtocol>)
