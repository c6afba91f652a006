#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks that a shared library exports the five entry points and nothing else,
# or exactly the symbols given after its path:
#   check_exports.sh NM LIBRARY [SYMBOL...]
set -euo pipefail
nm=$1
library=$2
shift 2
allowed="FindsharpframeInit FindsharpframeDeinit FindsharpframeProcess FindsharpframeProcessSencond FindsharpframeProcessWithEyeOpen"
if [ $# -gt 0 ]; then
  allowed="$*"
fi
exported=$("$nm" -D --defined-only "$library" | awk '{print $NF}' | sort)
status=0
for symbol in $exported; do
  case " $allowed " in
    *" $symbol "*) ;;
    *) echo "unexpected export: $symbol"; status=1 ;;
  esac
done
for required in $allowed; do
  grep -qx "$required" <<<"$exported" || { echo "missing export: $required"; status=1; }
done
echo "exports: $(echo $exported)"
exit $status
