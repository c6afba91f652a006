#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The library's log on the host goes to stderr through Debian's liblog, and
# the program that loads it sets the lowest priority shown:
#   check_host_log.sh HOST_LOG_CONSUMER
set -euo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check_host_log: $*" >&2; exit 1; }
tag=SelectFrameMain006_ALGO
# Priorities of <android/log.h>: INFO 4, WARN 5, SILENT 8.
for run in default:4 info:4 warn:5 silent:8; do
  name=${run%%:*} priority=${run#*:}
  if [ "$name" = default ]; then "$program" >"$scratch/out" 2>"$scratch/$name"
  else "$program" "$priority" >"$scratch/out" 2>"$scratch/$name"; fi
  [ ! -s "$scratch/out" ] || fail "$name: the log reached stdout"
done
grep -q "^$tag I " "$scratch/default" || fail "no INFO line on stderr by default"
grep -q "^$tag W " "$scratch/default" || fail "no WARN line on stderr by default"
[ "$(grep -c "^$tag" "$scratch/default")" = "$(grep -c "^$tag" "$scratch/info")" ] ||
  fail "INFO, liblog's default, shows other lines than the default"
if grep -q "^$tag [VDI] " "$scratch/warn"; then fail "WARN let lower lines through"; fi
grep -q "^$tag W " "$scratch/warn" || fail "WARN dropped the WARN line"
[ ! -s "$scratch/silent" ] || { cat "$scratch/silent"; fail "SILENT wrote lines"; }
echo "check_host_log: default $(grep -c "^$tag" "$scratch/default") lines, WARN $(grep -c "^$tag" "$scratch/warn"), SILENT 0"
