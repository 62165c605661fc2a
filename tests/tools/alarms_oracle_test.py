#!/usr/bin/env python3
"""The alarm events of palux-decode checked against a reckoning of their own.

A generated log is decoded to line-protocol points (exact values) and to the
records' CSV; limits are chosen from the values themselves, so that values
fall exactly on limits, between them and beyond; then the events that
palux-decode --alarms writes are compared with the ones worked out here from
the points, record by record, by the rules of the limits file: the raw
state in the order RED_LOW, YELLOW_LOW, RED_HIGH, YELLOW_HIGH, GREEN, a value
equal to a limit inside it, every field GREEN at the start, and a change
reported after `persistence` consecutive records of the same new state.

Usage: alarms_oracle_test.py PALUX_DECODE PALUX_MKLOG WORKDIR
"""
import csv
import os
import subprocess
import sys

DECODE, MKLOG, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(WORK, exist_ok=True)
ENV = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_ALL", "LC_NUMERIC")}


def run(args):
    result = subprocess.run(args, cwd=WORK, env=ENV, capture_output=True)
    if result.returncode != 0:
        sys.exit(f"{args} failed: {result.stderr.decode(errors='replace')}")
    return result


def split_unescaped(text, sep):
    parts, current, k = [], "", 0
    while k < len(text):
        c = text[k]
        if c == "\\" and k + 1 < len(text):
            current += text[k + 1]
            k += 2
            continue
        if c == sep:
            parts.append(current)
            current = ""
        else:
            current += c
        k += 1
    parts.append(current)
    return parts


def read_points(path):
    points = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            # measurement+tags, fields, time: split at unescaped blanks
            head, fields, _time = split_unescaped(line, " ")
            values = {}
            for pair in split_unescaped(fields, ","):
                key, value = pair.rsplit("=", 1)
                values[key] = float(value)
            points.append(values)
    return points


run([MKLOG, "--seed", "11", "--beacons", "4000", "--spacecraft", "both", "--share2", "0.1", "-o", "log.kss"])
run([DECODE, "--influx-out", "points.lp", "--csv", "records.csv", "log.kss"])
points = read_points(os.path.join(WORK, "points.lp"))
with open(os.path.join(WORK, "records.csv"), encoding="cp1252", newline="") as f:
    rows = list(csv.reader(f, delimiter=";"))
headings, records = rows[0], rows[1:]
if len(points) != len(records):
    sys.exit(f"{len(points)} points but {len(records)} records: every record needs a reception time here")

# Limits from the data: quantiles of each field's own values, so that many
# values equal a limit exactly. Some fields one-sided, persistence 1 to 3.
FIELDS = [
    ("Battery Volt", "rl yl yh rh", 2),
    ("My batt Voltage", "rl yl yh rh", 1),
    ("Sat Curr", "yh rh", 3),
    ("Lithium Curr", "yl yh", 1),
    ("Solar +X Curr", "yh rh", 2),
    ("Lithium Temp", "rl yl", 1),
    ("EPS Temp", "rl yl yh rh", 3),
    ("Solar -Y Temp", "rl rh", 1),
    ("GPS Fix", "rl yl", 2),
    ("Pointing Error", "yh", 1),
    ("Bdot Gyro X", "rl yl yh rh", 2),
    ("WD reboots", "yh rh", 1),
]
QUANTILE = {"rl": 0.05, "yl": 0.2, "yh": 0.8, "rh": 0.95}
limits = []
for name, sides, persistence in FIELDS:
    values = sorted(p[name] for p in points)
    chosen = {s: values[int(QUANTILE[s] * (len(values) - 1))] for s in sides.split()}
    limits.append((name, chosen, persistence))

with open(os.path.join(WORK, "limits.csv"), "w", encoding="utf-8") as f:
    f.write("# chosen from the data\nfield,red_low,yellow_low,yellow_high,red_high,persistence\n")
    for name, chosen, persistence in limits:
        cells = [repr(chosen[s]) if s in chosen else "" for s in ("rl", "yl", "yh", "rh")]
        f.write(",".join([name] + cells + [str(persistence)]) + "\n")


def raw_state(v, chosen):
    if "rl" in chosen and v < chosen["rl"]:
        return "RED_LOW"
    if "yl" in chosen and v < chosen["yl"]:
        return "YELLOW_LOW"
    if "rh" in chosen and v > chosen["rh"]:
        return "RED_HIGH"
    if "yh" in chosen and v > chosen["yh"]:
        return "YELLOW_HIGH"
    return "GREEN"


expected = []
on_limit = 0
state = {name: "GREEN" for name, _, _ in limits}
pending = {name: (None, 0) for name, _, _ in limits}
for number, point in enumerate(points, start=1):
    for name, chosen, persistence in limits:
        v = point[name]
        on_limit += v in chosen.values()
        raw = raw_state(v, chosen)
        if raw == state[name]:
            pending[name] = (None, 0)
            continue
        candidate, run_length = pending[name]
        run_length = run_length + 1 if candidate == raw else 1
        if run_length >= persistence:
            state[name] = raw
            pending[name] = (None, 0)
            expected.append((records[number - 1][0], str(number), name, raw))
        else:
            pending[name] = (raw, run_length)

run([DECODE, "--limits", "limits.csv", "--alarms", "alarms.csv", "log.kss"])
with open(os.path.join(WORK, "alarms.csv"), encoding="cp1252", newline="") as f:
    alarm_rows = list(csv.reader(f))
if alarm_rows[0] != ["Time", "Record", "Field", "State", "Value"]:
    sys.exit(f"heading {alarm_rows[0]}")
got = [tuple(r[:4]) for r in alarm_rows[1:]]
if got != expected:
    for k, (g, e) in enumerate(zip(got, expected)):
        if g != e:
            sys.exit(f"event {k + 1}: palux-decode wrote {g}, the reckoning gives {e}")
    sys.exit(f"{len(got)} events written, {len(expected)} reckoned")
for r in alarm_rows[1:]:
    cell = records[int(r[1]) - 1][headings.index(r[2])]
    if r[4] != cell:
        sys.exit(f"value {r[4]} of {r[:4]} is not the CSV's cell {cell}")
states = {e[3] for e in expected}
if len(expected) < 100 or on_limit < 100 or len(states) != 5:
    sys.exit(f"too weak: {len(expected)} events, {on_limit} values on a limit, states {sorted(states)}")
print(f"{len(points)} records, {len(expected)} events agree ({on_limit} values on a limit)")
