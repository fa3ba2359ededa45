#!/usr/bin/env bash
# Makes the two pictures of a run, after `cosinus > run.log`:
#   graphiques/tracer.sh run.log trace.txt [FOLDER]
# apprentissage.png: the mean error of every epoch, one curve per attempt;
# ajustement.png: the network's estimate beside cos x over the test sweep.
# Both go in FOLDER (default: the current folder). Needs gnuplot; installs nothing.
set -euo pipefail
ici=${0%/*}

echec() {
  echo "tracer.sh: $*" >&2
  exit 1
}

[ $# -ge 2 ] || { echo "usage: tracer.sh RUN_LOG TRACE_TXT [FOLDER]" >&2; exit 2; }
journal=$1
trace=$2
dossier=${3:-.}

command -v gnuplot >/dev/null ||
  echec "gnuplot is not installed; on Debian: apt-get install gnuplot-nox"
for f in "$journal" "$trace"; do
  [ -f "$f" ] || echec "$f: no such file"
  [ -s "$f" ] || echec "$f: empty file"
done
grep -q -E '^[0-9]+ : [0-9]+ --->  ' "$journal" ||
  echec "$journal: no progress line (\"essai : epoque --->  mean best : best\"); is it the console output of cosinus?"
grep -q -E '^[^ ]+      [^ ]+ / [^ ]+      $' "$trace" ||
  echec "$trace: no point line (\"x      estimate / cos x      \"); is it the trace.txt of cosinus?"
head -n 1 "$trace" | grep -q -E '^[-+0-9.eE]+$' ||
  echec "$trace: its first line is not the best training error; is it the trace.txt of cosinus?"
[ -d "$dossier" ] || echec "$dossier: no such folder"

# Both pictures or none: if gnuplot fails on either, neither is left behind.
apprentissage=$dossier/apprentissage.png
ajustement=$dossier/ajustement.png
if ! gnuplot -c "$ici/apprentissage.gp" "$journal" "$apprentissage" ||
  ! gnuplot -c "$ici/ajustement.gp" "$trace" "$ajustement"; then
  rm -f "$apprentissage" "$ajustement"
  echec "gnuplot could not draw from $journal and $trace"
fi
echo "$apprentissage"
echo "$ajustement"
