#!/usr/bin/env bash
# Times full runs of cosinus, standard output to a file, against a second build:
#   bench/run_complet.sh OTHER_COSINUS [RUNS] [THIS_COSINUS]
# The two programs run alternately RUNS times (default 5), each in its own empty
# directory with standard input at its end; prints the median wall time of each and
# the ratio other / this (above 1: this build is faster).
set -euo pipefail
autre=$(readlink -f "${1:?usage: run_complet.sh OTHER_COSINUS [RUNS] [THIS_COSINUS]}")
fois=${2:-5}
ici=$(readlink -f "${3:-$(dirname "$0")/../build/cosinus}")
for programme in "$autre" "$ici"; do
  [ -x "$programme" ] || { echo "run_complet.sh: not an executable: $programme" >&2; exit 2; }
done

dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT

# Wall time of one full run, in seconds.
duree() {
  local debut fin
  debut=$(date +%s%N)
  (cd "$dossier" && "$1" </dev/null >"$dossier/console.txt")
  fin=$(date +%s%N)
  awk -v d="$debut" -v f="$fin" 'BEGIN { printf "%.3f\n", (f - d) / 1e9 }'
}

mediane() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

temps_autre=()
temps_ici=()
for ((n = 1; n <= fois; n++)); do
  temps_autre+=("$(duree "$autre")")
  temps_ici+=("$(duree "$ici")")
  echo "run $n: other ${temps_autre[-1]} s, this ${temps_ici[-1]} s"
done
m_autre=$(printf '%s\n' "${temps_autre[@]}" | mediane)
m_ici=$(printf '%s\n' "${temps_ici[@]}" | mediane)
echo "median other: $m_autre s ($autre)"
echo "median this:  $m_ici s ($ici)"
awk -v a="$m_autre" -v i="$m_ici" 'BEGIN { printf "ratio other / this: %.2f\n", a / i }'
