#!/usr/bin/env bash
# The two pictures from a real run's output, and the bad inputs that must give a
# clear error, a non-zero status and no picture.
#   test_graphiques.sh COSINUS TRACER_SH
set -u
cosinus=$1
tracer=$2
command -v gnuplot >/dev/null || { echo "gnuplot is not installed: test skipped"; exit 77; }

travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
echecs=0
echouer() {
  echo "FAILED: $*"
  echecs=$((echecs + 1))
}

# Width and height of a PNG, read from its IHDR chunk; empty if it is no PNG.
taille_png() {
  [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
  echo "$(( $(od -An -tu1 -j16 -N4 "$1" | awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) }') ))x$(( $(od -An -tu1 -j20 -N4 "$1" | awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) }') ))"
}

(cd "$travail" && "$cosinus" </dev/null >run.log) || echouer "cosinus did not run"

mkdir "$travail/images"
if "$tracer" "$travail/run.log" "$travail/trace.txt" "$travail/images" >/dev/null; then
  for image in apprentissage ajustement; do
    taille=$(taille_png "$travail/images/$image.png")
    [ "$taille" = 1000x600 ] || echouer "$image.png is not a 1000x600 PNG (${taille:-no PNG})"
  done
else
  echouer "tracer.sh failed on a real run"
fi

# A fake PATH without gnuplot, holding only the tools tracer.sh calls.
sans_gnuplot=$travail/sans_gnuplot
mkdir "$sans_gnuplot"
for outil in bash grep head rm; do ln -s "$(command -v "$outil")" "$sans_gnuplot/$outil"; done

: >"$travail/vide"
printf '0.5\n0.25\n' >"$travail/sans_points"
n=0
# case: name | log | trace | PATH
while IFS='|' read -r nom journal trace chemin; do
  n=$((n + 1))
  sortie=$travail/cas$n
  mkdir "$sortie"
  PATH=$chemin "$tracer" "$journal" "$trace" "$sortie" >/dev/null 2>"$sortie.err"
  statut=$?
  [ "$statut" -ne 0 ] || echouer "$nom: status 0"
  [ -s "$sortie.err" ] || echouer "$nom: no message"
  [ -z "$(ls -A "$sortie")" ] || echouer "$nom: left $(ls "$sortie")"
  echo "$nom: status $statut: $(cat "$sortie.err")"
done <<CAS
missing log|$travail/absent.log|$travail/trace.txt|$PATH
missing trace|$travail/run.log|$travail/absent.txt|$PATH
empty log|$travail/vide|$travail/trace.txt|$PATH
empty trace|$travail/run.log|$travail/vide|$PATH
log without a progress line|$travail/trace.txt|$travail/trace.txt|$PATH
trace without a point line|$travail/run.log|$travail/sans_points|$PATH
console output given as the trace|$travail/run.log|$travail/run.log|$PATH
gnuplot not installed|$travail/run.log|$travail/trace.txt|$sans_gnuplot
CAS

[ "$echecs" -eq 0 ] && echo "all picture checks passed"
[ "$echecs" -eq 0 ]
