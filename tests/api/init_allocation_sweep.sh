#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the sweep program once for every allocation of FindsharpframeInit,
# each in a fresh process with that allocation failing, until a run makes
# fewer allocations than the one it was told to fail.
#   init_allocation_sweep.sh <null|params> <program, after its emulator if any...>
set -u
mode=$1
shift
limit=5000
for ((n = 1; n <= limit; ++n)); do
  "$@" "$n" "$mode"
  status=$?
  case $status in
    0) ;;
    3)
      if ((n == 1)); then
        echo "init sweep ($mode): FindsharpframeInit allocated nothing"
        exit 1
      fi
      echo "init sweep ($mode): $((n - 1)) allocations, each failed once in a fresh process"
      exit 0
      ;;
    *)
      echo "init sweep ($mode): allocation $n failed: exit status $status"
      exit 1
      ;;
  esac
done
echo "init sweep ($mode): more than $limit allocations"
exit 1
