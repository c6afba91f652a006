#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs two builds (or two runs) of the parity program and compares their
# texts byte for byte; with one command, runs it and checks that it finishes.
#   compare.sh <work-folder> <label> <command...> [-- <label> <command...>]
# Each command is the program, with an emulator or `env` in front where
# needed; the work folder is handed to it for its tuning files. Exits 77
# (skipped) when the first program does not exist.
set -uo pipefail
work=$1
shift
first_label=$1
shift
first=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do first+=("$1"); shift; done
second_label=""
second=()
if [ $# -gt 0 ]; then
  shift
  second_label=$1
  shift
  second=("$@")
fi

if [ ! -x "${first[0]}" ] && ! command -v "${first[0]}" >/dev/null; then
  echo "parity: no ${first_label} program at '${first[0]}'; build that tree first"
  exit 77
fi

mkdir -p "$work"
run() {
  local label=$1
  shift
  local start=$SECONDS
  if ! "$@" "$work" >"$work/$label.txt" 2>"$work/$label.err"; then
    echo "parity: the ${label} run failed:"
    tail -n 20 "$work/$label.err"
    exit 1
  fi
  echo "parity: ${label} run took $((SECONDS - start)) s"
}
run "$first_label" "${first[@]}"
if [ -z "$second_label" ]; then
  echo "parity: ${first_label} run of $(tail -n 1 "$work/$first_label.txt" | sed 's/^summary //')"
  exit 0
fi
run "$second_label" "${second[@]}"

if cmp -s "$work/$first_label.txt" "$work/$second_label.txt"; then
  echo "parity: ${first_label} and ${second_label} agree bit for bit on $(tail -n 1 "$work/$first_label.txt" | sed 's/^summary //')"
  exit 0
fi
differing=$(diff "$work/$first_label.txt" "$work/$second_label.txt" | grep -c '^<')
echo "parity: ${first_label} and ${second_label} differ in ${differing} result lines; the first ones:"
diff "$work/$first_label.txt" "$work/$second_label.txt" | head -n 40
echo "parity: full texts in $work/${first_label}.txt and $work/${second_label}.txt"
exit 1
