#!/usr/bin/env bash
# Packs a build with `cpack -G DEB`, checks that apt would install the package
# here (its dependencies are Debian's), that no packed file holds a path of the
# source or build folder, and that the packed plexa, unpacked into a scratch
# root, makes the demo collage with its own modules.
# Usage: check_deb.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch" >/dev/null)
package=$(find "$scratch" -maxdepth 1 -name 'plexa_*.deb')
[ -n "$package" ] || { echo "cpack made no plexa_*.deb"; exit 1; }
apt-get install -s "$package" >/dev/null 2>"$scratch/apt.log" || { cat "$scratch/apt.log"; exit 1; }

dpkg-deb -x "$package" "$scratch/root"
"$(dirname "$0")/no_build_paths.sh" "$scratch/root" "$build" "$source"

mkdir "$scratch/clean"
(cd "$scratch/clean" && "$scratch/root/usr/bin/plexa" demo -q)
[ -s "$scratch/clean/plexa-demo.jpg" ] || { echo "plexa demo wrote no collage"; exit 1; }
echo "package $(basename "$package") installable, clean, and its plexa makes the demo"
