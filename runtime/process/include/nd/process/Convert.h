// Device data types to variable kinds and back. Pure functions: the port threads call
// them too. Integer and real values travel as doubles, so 32-bit integers and FLOAT64
// device values pass whole.
#pragma once

#include <cstdint>

#include "nd/process/RealDB.h"

namespace nd::rt {

int32_t DeviceToDiscrete(uint16_t dataType, uint64_t bits);
int32_t DeviceToInt(uint16_t dataType, uint64_t bits);
double DeviceToReal(uint16_t dataType, uint64_t bits);
bool DeviceIsText(uint16_t dataType);

// The device form of a numeric value for the data type (a string value gives 0 here;
// its text travels as a system string).
uint64_t ValueToDevice(uint16_t dataType, const IoValue& v);

// A double brought to int32, saturating and truncating toward zero (NaN gives 0).
int32_t SaturateInt32(double d);

}  // namespace nd::rt
