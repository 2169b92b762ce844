/*
 * Small editor helpers. They cover text replacement that leaves the text alone for an empty
 * pattern, and date or time formatting through a picture cut to 255 characters. They also scale a
 * size down into a box while keeping its aspect ratio, delete a folder only inside an owner, and
 * provide a start/stop cycle counter that reads the time-stamp counter on x86 and a steady clock
 * elsewhere.
 */
#include "nd/shell/helpers.h"

#include <chrono>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "nd/datepicture.h"
#include "nd/deltree.h"
#include "nd/numtext.h"

namespace nd::shell {

UString ReplaceAllText(UStringView text, UStringView from, UStringView to) {
    // An empty pattern would match everywhere, so the text comes back unchanged; abc stays abc.
    if (from.empty()) return UString(text);
    return ReplaceAll(text, from, to);
}

namespace {

constexpr size_t kMaxPictureText = 255;

UString FormatPart(TDateTime t, UStringView picture, PictureKind kind) {
    const auto st = DateTimeToSystemTime(t);
    // A value that does not convert to a calendar time gives empty text, as 1e12 does in the
    // tests.
    if (!st) return {};
    UString s = FormatPicture(picture, *st, UserDateNames(), kind);
    if (s.size() > kMaxPictureText) s.resize(kMaxPictureText);
    return s;
}

}  // namespace

UString FormatDateByPattern(TDateTime t, UStringView picture) { return FormatPart(t, picture, PictureKind::Date); }
UString FormatTimeByPattern(TDateTime t, UStringView picture) { return FormatPart(t, picture, PictureKind::Time); }

bool FitKeepRatio(double boxW, double boxH, double& w, double& h) {
    // No scaling happens when any side is zero or the size already fits. In those cases w and h
    // stay as they were.
    if (boxW == 0 || boxH == 0 || w == 0 || h == 0 || (w <= boxW && h <= boxH)) return false;
    const double rw = w / boxW;
    const double rh = h / boxH;
    // The larger ratio decides which side touches the box. For 400x200 in 100x100, rw is 4 and rh
    // is 2, so w becomes 100 and h becomes 200/4 = 50.
    if (rw > rh) {
        w = boxW;
        h = h / rw;
    } else {
        h = boxH;
        w = w / rh;
    }
    return true;
}

bool FitKeepRatioInt(int boxW, int boxH, int& w, int& h) {
    double dw = w, dh = h;
    if (!FitKeepRatio(boxW, boxH, dw, dh)) return false;
    w = RoundHalfAway(dw);
    h = RoundHalfAway(dh);
    return true;
}

bool DeleteDirectory(const std::string& path, const std::string& owner) {
    return DeleteTreeBounded(path, owner);
}

namespace {

uint64_t Cycles() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

}  // namespace

void CycleCountStart(uint64_t& counter) { counter = Cycles(); }

uint64_t CycleCountStop(uint64_t& counter) {
    // counter is overwritten with the elapsed count, so each measurement needs a fresh
    // CycleCountStart.
    counter = Cycles() - counter;
    return counter;
}

}  // namespace nd::shell
