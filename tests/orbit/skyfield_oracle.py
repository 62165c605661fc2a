#!/usr/bin/python3
"""Reference passes and ground tracks from Debian's python3-skyfield.

  skyfield_oracle.py events TLE NAME LAT LON HEIGHT_M FROM_UNIX TO_UNIX MIN_EL
      one line per event: "<rise|culminate|set> unix_seconds altitude_deg azimuth_deg"

  find_events stops its search for rise and set when the altitude is still
  up to about half a degree off the one asked for (seen with 1.45), which is
  several seconds on a low pass. Each rise and set time is therefore moved
  to where skyfield's own altitude, sampled every 0.1 s within 30 s of it,
  crosses the asked-for altitude.
  skyfield_oracle.py track TLE NAME FROM_UNIX STEP_S COUNT
      one line per point: "unix_seconds latitude_deg longitude_deg height_km"
"""
import sys
from datetime import datetime, timezone

import numpy

from skyfield.api import EarthSatellite, load, wgs84


def satellite(path, name, ts):
    lines = [l.rstrip() for l in open(path) if l.strip()]
    i = lines.index(name)
    return EarthSatellite(lines[i + 1], lines[i + 2], name, ts)


def at(ts, unix):
    return ts.from_datetime(datetime.fromtimestamp(unix, tz=timezone.utc))


def crossings(sat, station, ts, events, min_el):
    """For each (unix, rising) the time within 30 s where the altitude
    crosses min_el; all worked out in one call to skyfield."""
    offsets = numpy.arange(-300, 301) * 0.1
    grid = numpy.concatenate([u + offsets for u, _ in events])
    days, seconds = numpy.divmod(grid, 86400.0)
    times = ts.utc(1970, 1, 1 + days, 0, 0, seconds)
    alt = (sat - station).at(times).altaz()[0].degrees.reshape(len(events), len(offsets)) - min_el
    out = []
    for (unix, rising), a in zip(events, alt):
        change = numpy.nonzero((a[:-1] < 0) & (a[1:] >= 0) if rising else (a[:-1] >= 0) & (a[1:] < 0))[0]
        if len(change) == 0:
            out.append(unix)
            continue
        i = change[numpy.argmin(numpy.abs(offsets[change]))]
        out.append(unix + offsets[i] + a[i] / (a[i] - a[i + 1]) * 0.1)
    return out


def main(argv):
    ts = load.timescale(builtin=True)
    kind = argv[1]
    sat = satellite(argv[2], argv[3], ts)
    if kind == 'events':
        lat, lon, height, t0, t1, min_el = map(float, argv[4:10])
        station = wgs84.latlon(lat, lon, elevation_m=height)
        times, events = sat.find_events(station, at(ts, t0), at(ts, t1), altitude_degrees=min_el)
        names = ('rise', 'culminate', 'set')
        unix = [t.utc_datetime().timestamp() for t in times]
        edges = [i for i, e in enumerate(events) if e != 1]
        if edges:
            moved = crossings(sat, station, ts, [(unix[i], events[i] == 0) for i in edges], min_el)
            for i, u in zip(edges, moved):
                unix[i] = u
        days, seconds = numpy.divmod(numpy.array(unix), 86400.0)
        alt, az, _ = (sat - station).at(ts.utc(1970, 1, 1 + days, 0, 0, seconds)).altaz()
        for i, e in enumerate(events):
            print(names[e], repr(unix[i]), repr(alt.degrees[i]), repr(az.degrees[i]))
    elif kind == 'track':
        t0, step = float(argv[4]), float(argv[5])
        for i in range(int(argv[6])):
            u = t0 + i * step
            p = wgs84.geographic_position_of(sat.at(at(ts, u)))
            print(repr(u), repr(p.latitude.degrees), repr(p.longitude.degrees), repr(p.elevation.km))
    else:
        sys.exit('unknown request ' + kind)


if __name__ == '__main__':
    main(sys.argv)
