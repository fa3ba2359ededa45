#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the program, the pictures' script and the
# manual pages of both, which man finds there; the script, which a PATH through the
# prefix's bin reaches as cosinus-tracer and which finds its awk and gnuplot files where
# they were installed. Where gnuplot is
# installed, the installed commands make the pictures of a real run.
#   test_installation.sh CMAKE BUILD_FOLDER
set -u
cmake=$1
construction=$2
travail=$(mktemp -d)
trap 'rm -rf -- "$travail"' EXIT
prefixe=$travail/prefixe
echecs=0
echouer() {
  echo "FAILED: $*"
  echecs=$((echecs + 1))
}

"$cmake" --install "$construction" --prefix "$prefixe" >"$travail/installation.txt" 2>&1 || {
  cat -- "$travail/installation.txt"
  echo "FAILED: cmake --install did not succeed"
  exit 1
}
for fichier in bin/cosinus bin/cosinus-tracer share/man/man1/cosinus.1 share/man/man1/cosinus-tracer.1; do
  [ -f "$prefixe/$fichier" ] || echouer "$fichier is not installed"
done
export PATH=$prefixe/bin:$PATH
[ "$(command -v cosinus-tracer)" = "$prefixe/bin/cosinus-tracer" ] ||
  echouer "cosinus-tracer is not found through PATH"
ici=$(dirname -- "$(readlink -f -- "$prefixe/bin/cosinus-tracer")")
for fichier in lire_journal.awk lire_trace.awk apprentissage.gp ajustement.gp; do
  [ -f "$ici/$fichier" ] || echouer "cosinus-tracer does not find $fichier beside it"
done
# Its messages name it as it was called.
usage=$(cosinus-tracer 2>&1)
[ "$usage" = "usage: cosinus-tracer [--] RUN_LOG TRACE_TXT [FOLDER]" ] ||
  echouer "cosinus-tracer without arguments says: $usage"
if command -v man >/dev/null; then
  for page in cosinus cosinus-tracer; do
    [ "$(MANPATH=$prefixe/share/man man -w "$page" 2>/dev/null)" = "$prefixe/share/man/man1/$page.1" ] ||
      echouer "man does not find the installed page of $page under the prefix"
  done
fi

if command -v gnuplot >/dev/null; then
  mkdir -- "$travail/run"
  cd -- "$travail/run"
  cosinus </dev/null >run.log || echouer "the installed cosinus did not succeed"
  cosinus-tracer run.log trace.txt >"$travail/tracer.txt" 2>&1 ||
    echouer "the installed cosinus-tracer did not succeed: $(cat -- "$travail/tracer.txt")"
  for image in apprentissage.png ajustement.png; do
    [ -s "$image" ] || echouer "cosinus-tracer did not make $image"
  done
else
  echo "gnuplot is not installed: the pictures of a run are not made"
fi
[ "$echecs" -eq 0 ] && echo "installed, and cosinus-tracer finds its files"
[ "$echecs" -eq 0 ]
