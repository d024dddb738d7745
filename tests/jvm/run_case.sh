#!/usr/bin/env bash
# Runs one JVM bridge case under -Xcheck:jni and fails when the case fails, when
# the JNI checker warns, or when a required engine log line is missing.
# usage: run_case.sh JAVA JAR LIBDIR PHOTODIR CLASS CASE [required log line ...]
# CLASS is a test program of package vemo.Kalido. JVM_OPTIONS adds options to the
# virtual machine; JVM_PRELOAD is preloaded into it (a sanitizer runtime that the
# library under test needs ahead of every other library).
set -u
java=$1 jar=$2 libdir=$3 photos=$4 class=$5 case=$6
shift 6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2086
LD_PRELOAD=${JVM_PRELOAD:-} "$java" -Xcheck:jni ${JVM_OPTIONS:-} -Djava.awt.headless=true \
    -Djava.library.path="$libdir" -cp "$jar" \
    "vemo.Kalido.$class" "$case" "$photos" "$work" >"$work/out.txt" 2>&1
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
