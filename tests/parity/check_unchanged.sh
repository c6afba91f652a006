#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the parity program and compares what it prints with the text kept from
# before the library's layout changed, and the log prefixes ("[Function.line]"
# with the priority) of every line the library logged on the way with the
# prefixes kept then: a moved statement must still print the name and the
# line it always printed.
#   check_unchanged.sh <work-folder> <expected-text.gz> <expected-prefixes> <program>
set -uo pipefail
work=$1
expected_text=$2
expected_prefixes=$3
program=$4

mkdir -p "$work"
rm -f "$work/unchanged.log"
if ! FINDSHARP_TEST_LOG_TRANSCRIPT="$work/unchanged.log" "$program" "$work" \
    >"$work/unchanged.txt" 2>"$work/unchanged.err"; then
  echo "parity: the run failed:"
  tail -n 20 "$work/unchanged.err"
  exit 1
fi
status=0
if ! gzip -dc "$expected_text" | cmp -s - "$work/unchanged.txt"; then
  echo "parity: the results differ from the kept text in" \
    "$(gzip -dc "$expected_text" | diff - "$work/unchanged.txt" | grep -c '^<') lines; the first ones:"
  gzip -dc "$expected_text" | diff - "$work/unchanged.txt" | head -n 40
  status=1
fi
# Lines without the prefix (the creation banner) carry the build time.
sed -nE 's/^([0-9]) (\[[^]]*\]).*/\1 \2/p' "$work/unchanged.log" | LC_ALL=C sort -u >"$work/prefixes.txt"
if ! cmp -s "$expected_prefixes" "$work/prefixes.txt"; then
  echo "parity: the log prefixes differ from the kept ones (< kept, > now):"
  diff "$expected_prefixes" "$work/prefixes.txt" | head -n 40
  status=1
fi
if [ $status -eq 0 ]; then
  echo "parity: $(wc -l <"$work/unchanged.txt") result lines and $(wc -l <"$expected_prefixes") log prefixes as before"
fi
exit $status
