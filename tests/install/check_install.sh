#!/usr/bin/env bash
# Installs a build into a fresh temporary prefix, checks that no installed file
# holds a path of the source or build folder, then builds a small program
# against the installed engine through find_package(Plexa) and through
# pkg-config and runs both, and (when the host is built) has the installed
# plexa decode photos through a module of the installed tree.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR CXX_COMPILER LIBDIR (relative to the prefix)
set -euo pipefail
build=$1 source=$2 cxx=$3 libdir=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
expected=$'format 0: 614400 bytes\nformat 1: 921600 bytes\nformat 2: 1228800 bytes'

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in "$libdir/libPlexa.so" "$libdir/libplexa_engine.a" include/plexa/core/TIVBuffer.h \
            "$libdir/cmake/Plexa/PlexaConfig.cmake" "$libdir/pkgconfig/plexa.pc" share/java/plexa-host.jar; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

"$(dirname "$0")/no_build_paths.sh" "$prefix" "$build" "$source"

cmake -S "$source/tests/install/consumer" -B "$scratch/cmake-consumer" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/cmake-consumer" >/dev/null
[ "$("$scratch/cmake-consumer/consumer")" = "$expected" ] || { echo "find_package(Plexa) consumer: wrong output"; exit 1; }

# shellcheck disable=SC2046  # pkg-config prints separate words
"$cxx" -std=c++17 -o "$scratch/pkg-consumer" "$source/tests/install/consumer/consumer.cpp" \
    $(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs plexa)
[ "$("$scratch/pkg-consumer")" = "$expected" ] || { echo "pkg-config consumer: wrong output"; exit 1; }
if [ -x "$prefix/bin/plexa" ]; then
  # PPM photos are read by the imgcodecs module, which only the installed tree holds.
  for size in "64 48" "48 64"; do
    { printf 'P6\n%s\n255\n' "$size"; head -c 9216 /dev/zero | tr '\0' '\200'; } > "$scratch/${size/ /x}.ppm"
  done
  (cd "$scratch" && "$prefix/bin/plexa" create 64x48.ppm 48x64.ppm -o module.jpg -q) ||
    { echo "the installed plexa cannot read photos through its modules"; exit 1; }
fi
echo "installed tree clean; find_package(Plexa) and pkg-config consumers run"
