#!/usr/bin/env bash
# Configures the headless build (-DPALUX_BUILD_GUI=OFF) with Qt Gui, Qt
# Widgets and QCustomPlot out of reach, and without tests with GoogleTest and
# Qt Test out of reach, then builds the Qt Core part of the presentation
# layer there:   check_headless.sh SOURCE
set -euo pipefail
source=$1
cmake=${CMAKE:-cmake}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
log=$dir/log
run() {
  "$@" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
}
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_Qt6Gui=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Widgets=ON
        -DCMAKE_DISABLE_FIND_PACKAGE_Qt6PrintSupport=ON -DCMAKE_DISABLE_FIND_PACKAGE_QCustomPlotQt6=ON)
echo "== headless, with tests"
run "$cmake" --no-warn-unused-cli -S "$source" -B "$dir/with-tests" -DPALUX_BUILD_GUI=OFF "${hidden[@]}"
echo "== headless, without tests"
run "$cmake" --no-warn-unused-cli -S "$source" -B "$dir/no-tests" -DPALUX_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
  "${hidden[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON
echo "== build the presentation layer's Qt Core part"
run "$cmake" --build "$dir/no-tests" --target presentation -j2
echo "headless build configures and builds"
