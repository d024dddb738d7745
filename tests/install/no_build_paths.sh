#!/usr/bin/env bash
# Fails, naming the file and the path, when any file under TREE holds the path
# of one of the FOLDERs (strings -a, so binaries too).
# Usage: no_build_paths.sh TREE FOLDER...
set -euo pipefail
tree=$1; shift
leaks=0
while IFS= read -r -d '' file; do
  for folder in "$@"; do
    if strings -a "$file" | grep -qF "$folder"; then
      echo "$file holds the path $folder:"; strings -a "$file" | grep -F "$folder" | head -3; leaks=1
    fi
  done
done < <(find "$tree" -type f -print0)
exit "$leaks"
