#!/usr/bin/env bash
# Runs the map test on a virtual X screen from a copy of the program in a
# folder of its own, with a conf.ini that sets a station:
#   run_map_xvfb.sh TEST LOG [PNG]
set -euo pipefail
test_binary=$1
shift
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$test_binary" "$folder/"
printf 'STATION_LAT=48.15\r\nSTATION_LON=11.57\r\n' >"$folder/conf.ini"
"$(dirname "$0")/run_startup_xvfb.sh" "$folder/$(basename "$test_binary")" "$@"
