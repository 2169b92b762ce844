/*
 * Hands out the one process-wide GraphicServices, constructed on first use.
 */
#include "nd/GraphicServices.h"

namespace nd {

GraphicServices& Services() {
    static GraphicServices services;
    return services;
}

}  // namespace nd
