/* The interface header must stay valid C: hosts and drivers may be written in C. */
#include "nd/ndriver.h"

int NdApiCheck(const NdItemNode* n) { return NdDataTypeRegisters(n->desc->dataType) + (int)sizeof(NdVarDesc); }
