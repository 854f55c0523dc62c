#!/usr/bin/env bash
# Names the ctest cases of a ctest log that failed a run and then passed on the
# repeat (ctest --repeat until-pass): a case listed here passed only on retry.
set -euo pipefail
declare -A failed=()
retried=()
re='Test +#[0-9]+: (.+[^ ]) \.+ *(\*\*\*|Passed)'
while IFS= read -r line; do
  [[ $line =~ $re ]] || continue
  name=${BASH_REMATCH[1]}
  if [[ ${BASH_REMATCH[2]} == '***' ]]; then
    failed[$name]=1
  elif [[ -n ${failed[$name]:-} ]]; then
    retried+=("$name")
  fi
done < "${1:-/dev/stdin}"
if ((${#retried[@]})); then
  echo "passed only on retry (${#retried[@]}):"
  printf '  %s\n' "${retried[@]}"
fi
