// Small text, date, geometry, file and timing helpers of the editor.
#pragma once

#include <cstdint>
#include <string>

#include "nd/datetime.h"
#include "nd/ustring.h"

namespace nd::shell {

// Every occurrence replaced, case-sensitive; an empty `from` changes nothing.
UString ReplaceAllText(UStringView text, UStringView from, UStringView to);

// The date or the time part in a Windows picture, with the user's locale names; at
// most 255 characters; empty for a day count out of range.
UString FormatDateByPattern(TDateTime t, UStringView picture);
UString FormatTimeByPattern(TDateTime t, UStringView picture);

// Scales a size down into a box keeping its ratio; false (and nothing changed) when a
// value is 0 or the size already fits.
bool FitKeepRatio(double boxW, double boxH, double& w, double& h);
// The same on integers, rounded half away from zero.
bool FitKeepRatioInt(int boxW, int boxH, int& w, int& h);

// Deletes a folder with everything in it, silently; only inside `owner` (the folder
// the operation owns) and never a root or a home folder. True when nothing is left.
bool DeleteDirectory(const std::string& path, const std::string& owner);

// Processor cycles for measuring loading steps.
void CycleCountStart(uint64_t& counter);
uint64_t CycleCountStop(uint64_t& counter);

}  // namespace nd::shell
