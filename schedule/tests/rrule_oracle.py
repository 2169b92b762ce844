#!/usr/bin/python3
"""Occurrences of schedule entries computed with dateutil's rrule, for comparison.

Input lines:  "H <start> <days>"  a holiday range (start "YYYY-MM-DD")
              "E <type> <start> <end|-> <x> <y> <w> <useHoliday> <from> <to>"
              times "YYYY-MM-DDTHH:MM"
Output: for each E line "E <n>" and then one line per occurrence, "YYYY-MM-DD HH:MM".
How each rule maps onto rrule is written beside it; the C++ test lists the
deliberate differences.
"""
import sys
from datetime import datetime, timedelta

from dateutil.rrule import DAILY, MONTHLY, WEEKLY, YEARLY, rrule, weekday

SUNDAY_FIRST = [weekday(6), weekday(0), weekday(1), weekday(2), weekday(3), weekday(4), weekday(5)]
WORKDAYS = [weekday(i) for i in range(5)]
RESTDAYS = [weekday(5), weekday(6)]


def when(text):
    return datetime.strptime(text, "%Y-%m-%dT%H:%M")


def day_kind(which, kind):
    """byweekday and bysetpos for "the n-th (or last) day of a kind"."""
    n = -1 if which == 4 else which + 1
    if kind <= 6:
        return {"byweekday": SUNDAY_FIRST[kind](n)}
    return {"byweekday": WORKDAYS if kind == 7 else RESTDAYS, "bysetpos": n}


def rule(typ, start, end, x, y, w):
    until = {"until": end} if end else {}
    if typ == 1:
        return rrule(DAILY, interval=x, dtstart=start, **until)
    if typ == 2:
        days = [SUNDAY_FIRST[i] for i in range(7) if y & (1 << i)]
        if not days:
            return []
        # Weeks are counted from the start's own weekday.
        return rrule(WEEKLY, interval=x, byweekday=days, wkst=start.weekday(), dtstart=start, **until)
    if typ == 3:
        first = start.replace(day=1)
        # A day the month lacks falls on its last day.
        days = {"bymonthday": list(range(28, y + 1)), "bysetpos": -1} if y >= 29 else {"bymonthday": y}
        return rrule(MONTHLY, interval=x, dtstart=first, **days, **until)
    if typ == 4:
        first = start.replace(day=1, hour=0, minute=0)
        return rrule(MONTHLY, interval=x, dtstart=first, **day_kind(y, w), **until)
    if typ == 5:
        first = start.replace(month=1, day=1)
        return rrule(YEARLY, bymonth=x, bymonthday=y, dtstart=first, **until)
    if typ == 6:
        first = start.replace(month=1, day=1, hour=0, minute=0)
        return rrule(YEARLY, bymonth=x, dtstart=first, **day_kind(y, w), **until)
    raise ValueError(typ)


def main(src, dst):
    holidays = []
    out = []
    count = 0
    with open(src) as f:
        for line in f:
            p = line.split()
            if not p:
                continue
            if p[0] == "H":
                s = datetime.strptime(p[1], "%Y-%m-%d")
                holidays.append((s, s + timedelta(days=float(p[2]))))
                continue
            typ, x, y, w, hol = int(p[1]), int(p[4]), int(p[5]), int(p[6]), int(p[7])
            start = when(p[2])
            end = None if p[3] == "-" else when(p[3])
            lo, hi = when(p[8]), when(p[9])
            out.append("E %d" % count)
            count += 1
            r = rule(typ, start, end, x, y, w)
            times = r.between(lo, hi, inc=True) if r else []
            for t in times:
                if t >= hi:
                    continue
                if hol and typ not in (4, 6) and any(a <= t < b for a, b in holidays):
                    continue
                out.append(t.strftime("%Y-%m-%d %H:%M"))
    with open(dst, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
