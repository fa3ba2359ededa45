#!/usr/bin/env bash
# Under Wine, standard output or standard error redirected to trace.txt by a POSIX shell,
# which Wine gives the program as handles made from its descriptors (whose volume Wine
# cannot say): `> trace.txt`, `>> trace.txt`, `2> trace.txt` and `2>> trace.txt` are
# refused in one line with status 1, the stream's file whole after what it held; with
# standard output a pipe the trace is written as usual.
#   test_trace_sous_wine.sh COMMAND...   (the emulator's words, then cosinus.exe)
set -u
dossier=$(mktemp -d)
trap 'rm -rf -- "$dossier"' EXIT
cd "$dossier" || exit 1
echecs=0
echouer() {
  echo "FAILED: $*"
  echecs=$((echecs + 1))
}
# NAME STATUS EXPECTED FILE: the run's status, and the file's bytes against EXPECTED's.
verifier() {
  [ "$2" -eq 1 ] || echouer "$1: status $2, not 1"
  cmp -s -- "$3" "$4" || echouer "$1: $4 is not what it should hold"
  reste=$(ls -A | grep -v -x -e trace.txt -e console -e erreurs -e '.*\.attendu')
  [ -z "$reste" ] || echouer "$1: left in the folder:" $reste
  rm -f -- trace.txt console erreurs
}

"$@" </dev/null >normal.attendu 2>erreurs || echouer "a plain run failed: $(cat erreurs)"
mv trace.txt trace.attendu
rm -f erreurs
echo "cosinus: trace.txt: the same file as standard output; nothing written" >sortie.attendu
echo "cosinus: trace.txt: the same file as standard error; nothing written" >erreur.attendu
echo "an earlier run's trace" >avant.attendu
cat avant.attendu normal.attendu >avant_normal.attendu
cat avant.attendu erreur.attendu >avant_erreur.attendu

"$@" </dev/null >trace.txt 2>erreurs
statut=$?
cmp -s sortie.attendu erreurs || echouer "> trace.txt: standard error: $(cat erreurs)"
verifier "> trace.txt" $statut normal.attendu trace.txt

cp avant.attendu trace.txt
"$@" </dev/null >>trace.txt 2>erreurs
statut=$?
cmp -s sortie.attendu erreurs || echouer ">> trace.txt: standard error: $(cat erreurs)"
verifier ">> trace.txt" $statut avant_normal.attendu trace.txt

"$@" </dev/null >console 2>trace.txt
statut=$?
cmp -s normal.attendu console || echouer "2> trace.txt: the console is not whole"
verifier "2> trace.txt" $statut erreur.attendu trace.txt

cp avant.attendu trace.txt
"$@" </dev/null >console 2>>trace.txt
statut=$?
cmp -s normal.attendu console || echouer "2>> trace.txt: the console is not whole"
verifier "2>> trace.txt" $statut avant_erreur.attendu trace.txt

# A pipe and a file of the folder have their own numbers: neither is taken for the other.
cp avant.attendu trace.txt
"$@" </dev/null 2>erreurs | cat >console
statut=${PIPESTATUS[0]}
[ "$statut" -eq 0 ] || echouer "| cat: status $statut: $(cat erreurs)"
cmp -s normal.attendu console || echouer "| cat: the console is not whole"
cmp -s trace.attendu trace.txt || echouer "| cat: trace.txt is not the trace"

[ "$echecs" -eq 0 ] && echo "each stream sent to trace.txt refused, the stream whole"
[ "$echecs" -eq 0 ]
