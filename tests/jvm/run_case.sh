#!/usr/bin/env bash
# Runs one JVM bridge case under -Xcheck:jni and fails when the case fails, when
# the JNI checker warns, or when a required engine log line is missing.
# usage: run_case.sh JAVA JAR LIBDIR PHOTODIR CASE [required log line ...]
set -u
java=$1 jar=$2 libdir=$3 photos=$4 case=$5
shift 5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$java" -Xcheck:jni -Djava.awt.headless=true -Djava.library.path="$libdir" -cp "$jar" \
    vemo.Kalido.BridgeTest "$case" "$photos" "$work" >"$work/out.txt" 2>&1
status=$?
cat "$work/out.txt"
[ $status -eq 0 ] || { echo "case $case exited with $status"; exit 1; }
if grep -q 'WARNING in native method' "$work/out.txt"; then
    echo "-Xcheck:jni reported a warning"
    exit 1
fi
for line in "$@"; do
    grep -qF -- "$line" "$work/out.txt" || { echo "missing log line: $line"; exit 1; }
done
exit 0
