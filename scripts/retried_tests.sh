#!/usr/bin/env bash
# Names the ctest tests of a ctest log that failed a run and then passed on the
# repeat (ctest --repeat until-pass): a test listed here passed only on retry.
# A ctest test is a GoogleTest suite; under it are the cases that failed in the
# first run (GoogleTest's "[  FAILED  ]" lines of the output ctest printed).
set -euo pipefail
declare -A failed=() cases=()
retried=()
re='Test +#[0-9]+: (.+[^ ]) \.+ *(\*\*\*|Passed)'
case_re='^\[  FAILED  \] ([^ .]+\.[^ ]+)'
current=''
while IFS= read -r line; do
  if [[ $line =~ $re ]]; then
    name=${BASH_REMATCH[1]}
    current=''
    if [[ ${BASH_REMATCH[2]} == '***' ]]; then
      failed[$name]=1
      current=$name
    elif [[ -n ${failed[$name]:-} ]]; then
      retried+=("$name")
    fi
  elif [[ -n $current && $line =~ $case_re ]]; then
    c=${BASH_REMATCH[1]}
    [[ " ${cases[$current]:-} " == *" $c "* ]] || cases[$current]+="${cases[$current]:+ }$c"
  fi
done < "${1:-/dev/stdin}"
if ((${#retried[@]})); then
  echo "passed only on retry (${#retried[@]}):"
  for name in "${retried[@]}"; do
    echo "  $name"
    for c in ${cases[$name]:-}; do echo "    $c"; done
  done
fi
