#!/usr/bin/env python3
"""The days of an iCalendar file's events in one year, worked out with python-dateutil's rrule and
the standard library's zoneinfo, independently of the program's import.

Usage: dateutil_days.py ICS YEAR     (the local time zone is the TZ environment variable)

Prints "YYYY-MM-DD<TAB>summary" for every day of YEAR an event touches, sorted. An event longer than
a day covers its days (an end at midnight excludes that day); a shorter one shows on its start day.
Handles what the fixtures use: DTSTART/DTEND as dates, floating, UTC or TZID times, RRULE, EXDATE,
RDATE, RECURRENCE-ID and STATUS:CANCELLED. Exit status 2 when dateutil is missing.
"""
import datetime as dt
import os
import sys

try:
    from dateutil.rrule import rrulestr, rruleset
    from zoneinfo import ZoneInfo
except ImportError as e:
    print(f"python3-dateutil is not installed: {e}", file=sys.stderr)
    sys.exit(2)

LOCAL = ZoneInfo(os.environ.get("TZ", "UTC"))


def unfold(text):
    lines = []
    for raw in text.splitlines():
        if raw[:1] in (" ", "\t") and lines:
            lines[-1] += raw[1:]
        else:
            lines.append(raw)
    return lines


def parse_value(params, value):
    """A list of date or datetime values of one property."""
    out = []
    for v in value.split(","):
        if params.get("VALUE") == "DATE" or len(v) == 8:
            out.append(dt.date(int(v[:4]), int(v[4:6]), int(v[6:8])))
            continue
        t = dt.datetime.strptime(v.rstrip("Z"), "%Y%m%dT%H%M%S")
        if v.endswith("Z"):
            t = t.replace(tzinfo=dt.timezone.utc)
        elif "TZID" in params:
            t = t.replace(tzinfo=ZoneInfo(params["TZID"]))
        out.append(t)
    return out


def events_of(path):
    events, current = [], None
    with open(path, encoding="utf-8") as f:
        for line in unfold(f.read()):
            if line == "BEGIN:VEVENT":
                current = {"EXDATE": [], "RDATE": []}
            elif line == "END:VEVENT":
                events.append(current)
                current = None
            elif current is not None and ":" in line:
                head, value = line.split(":", 1)
                name, *rest = head.split(";")
                params = dict(p.split("=", 1) for p in rest)
                if name in ("DTSTART", "DTEND", "RECURRENCE-ID"):
                    current[name] = parse_value(params, value)[0]
                elif name in ("EXDATE", "RDATE"):
                    current[name] += parse_value(params, value)
                elif name in ("RRULE", "SUMMARY", "UID", "STATUS"):
                    current[name] = value
    return events


def as_datetime(v):
    return v if isinstance(v, dt.datetime) else dt.datetime(v.year, v.month, v.day)


def local(v):
    if isinstance(v, dt.datetime) and v.tzinfo is not None:
        return v.astimezone(LOCAL).replace(tzinfo=None)
    return as_datetime(v)


def days_of(start, end):
    """The local days one occurrence covers."""
    s, e = local(start), local(end)
    if e - s > dt.timedelta(days=1):
        last = e.date() - dt.timedelta(days=1) if e.time() == dt.time(0) else e.date()
        return [s.date() + dt.timedelta(days=i) for i in range((last - s.date()).days + 1)]
    return [s.date()]


def key(v):
    return as_datetime(v).astimezone(dt.timezone.utc) if isinstance(v, dt.datetime) and v.tzinfo else as_datetime(v)


def main():
    path, year = sys.argv[1], int(sys.argv[2])
    events = events_of(path)
    moved = {}
    for e in events:
        if "RECURRENCE-ID" in e:
            moved.setdefault(e["UID"], set()).add(key(e["RECURRENCE-ID"]))
    lines = set()
    for e in events:
        if e.get("STATUS") == "CANCELLED":
            continue
        start = e["DTSTART"]
        end = e.get("DTEND", start + dt.timedelta(days=1) if not isinstance(start, dt.datetime) else start)
        length = as_datetime(end) - as_datetime(start)
        occurrences = [start]
        if "RECURRENCE-ID" not in e and ("RRULE" in e or e["RDATE"]):
            rules = rruleset()
            first = as_datetime(start)
            if "RRULE" in e:
                rule = e["RRULE"]
                if first.tzinfo is None:  # a floating start takes its UNTIL as floating too
                    rule = ";".join(p.rstrip("Z") if p.startswith("UNTIL=") else p for p in rule.split(";"))
                rules.rrule(rrulestr(rule, dtstart=first))
            else:
                rules.rdate(first)
            for r in e["RDATE"]:
                rules.rdate(as_datetime(r))
            for x in e["EXDATE"]:
                rules.exdate(as_datetime(x))
            limit = dt.datetime(year + 1, 1, 3, tzinfo=first.tzinfo)
            occurrences = [o for o in rules.between(first - dt.timedelta(days=1), limit, inc=True)
                           if key(o) not in moved.get(e.get("UID"), set())]
        for o in occurrences:
            for day in days_of(o, as_datetime(o) + length if isinstance(o, dt.datetime) else as_datetime(o) + length):
                if day.year == year:
                    lines.add(f"{day.isoformat()}\t{e['SUMMARY']}")
    for line in sorted(lines):
        print(line)


if __name__ == "__main__":
    main()
