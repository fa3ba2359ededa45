#!/usr/bin/env bash
# The check of the rooms' includes (test_couches.sh) on small trees of tests made for it,
# a case a line: it must refuse every include that reaches a room its file's room does not
# see, directly or through the shared helpers, naming the file and the include, and pass
# the others. The trees are made in a temporary folder, removed at the end.
#   test_couches_refus.sh TEST_COUCHES_SH
set -u
verification=$1
temporaire=$(mktemp -d) || exit 1
trap 'rm -rf "$temporaire"' EXIT
salles=('reseau=reseau' 'exp=exp' 'noyaux=noyaux,reseau,exp' 'rapport=rapport,reseau'
  'apprentissage=apprentissage,noyaux,rapport,reseau,exp')

# Each case, a line: its name | the files of its tree, PATH:TEXT each (\n between lines
# of TEXT), separated by ";" | the pieces of text, separated by ";", that the check's
# message must hold, or "passe".
cas=(
  'own room and a room below|noyaux/a.cpp:#include "noyaux/noyau.h"\n#include "reseau/reseau.h"|passe'
  'a room above|reseau/a.cpp:#include "noyaux/noyau.h"|tests/reseau/a.cpp: #include "noyaux/noyau.h" names room noyaux'
  'a room beside, not linked|noyaux/a.cpp:#include "rapport/console.h"|tests/noyaux/a.cpp: #include "rapport/console.h"'
  'spaces around the hash|exp/a.h:  #  include "apprentissage/essai.h"|tests/exp/a.h: #include "apprentissage/essai.h"'
  'through two helpers|rapport/a.cpp:#include "aide.h";aide.h:#include "bits.h";bits.h:#include "noyaux/noyau.h"|tests/rapport/a.cpp (through aide.h bits.h): #include "noyaux/noyau.h"'
  'one file of two|reseau/a.cpp:#include "reseau/reseau.h";reseau/b.cpp:#include "exp/table_exp.h"|tests/reseau/b.cpp: #include "exp/table_exp.h";1 include(s)'
  'helpers that include each other|reseau/a.cpp:#include "aide.h";aide.h:#include "autre.h";autre.h:#include "aide.h"|passe'
  'no room: a library, a system header|reseau/a.cpp:#include "gtest/gtest.h"\n#include <noyaux/noyau.h>|passe'
  'commented out|reseau/a.cpp:// #include "noyaux/noyau.h"|passe'
)

echecs=0
n=0
for ligne in "${cas[@]}"; do
  n=$((n + 1))
  IFS='|' read -r nom fichiers attendu <<<"$ligne"
  IFS=';' read -ra fichiers <<<"$fichiers"
  IFS=';' read -ra attendu <<<"$attendu"
  arbre=$temporaire/$n
  mkdir -p "$arbre"/{reseau,exp,noyaux,rapport,apprentissage}
  for fichier in "${fichiers[@]}"; do
    printf '%b\n' "${fichier#*:}" >"$arbre/${fichier%%:*}"
  done
  sortie=$("$verification" "$arbre" "${salles[@]}" 2>&1)
  statut=$?
  if [ "${attendu[0]}" = passe ]; then
    [ "$statut" -eq 0 ] || { echo "$nom: refused, status $statut: $sortie"; echecs=$((echecs + 1)); }
    continue
  fi
  [ "$statut" -ne 0 ] || { echo "$nom: passed: $sortie"; echecs=$((echecs + 1)); continue; }
  for mot in "${attendu[@]}"; do
    grep -qF -- "$mot" <<<"$sortie" || { echo "$nom: no \"$mot\" in: $sortie"; echecs=$((echecs + 1)); }
  done
done
[ "$echecs" -eq 0 ] && echo "$n cases"
