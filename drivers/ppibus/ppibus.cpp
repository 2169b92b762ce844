// PpiBus: the export of the interface over the PPI master.
#include "nd/drv/ppi.h"

ND_DRIVER_EXPORTS(nd::drv::ppi::Driver)
