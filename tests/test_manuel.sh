#!/usr/bin/env bash
# The documents: every file of the tree that README.md, CONTRIBUTING.md and docs/*.md name
# in backquotes or link to exists, and each manual page renders with no warning, from
# groff itself (all warnings) and through man -l as a user reads it.
#   test_manuel.sh PAGE...
# Exit status 77 (skipped) where groff is missing and every name exists.
set -u
racine=$(cd -- "$(dirname -- "$0")/.." && pwd)
echecs=0

# The top-level names of the tree, hidden ones included, build folders and .git left out:
# a name whose first part is one of them is a path of the tree.
premiers=" "
for chemin in "$racine"/* "$racine"/.[!.]*; do
  [ -e "$chemin" ] || continue
  nom=${chemin##*/}
  case $nom in build* | .git) continue ;; esac
  premiers+="$nom "
done
# A source file's name alone (noyau.cpp) must be the name of a file somewhere in the tree.
existe_quelque_part() {
  [ -n "$(find "$racine" \( -path "$racine/build*" -o -path "$racine/.git" \) -prune -o \
    -name "$1" -print -quit)" ]
}
# signaler DOCUMENT NAME WHAT
signaler() {
  echo "FAILED: ${1#"$racine"/} names $2, $3"
  echecs=$((echecs + 1))
}
for document in "$racine"/README.md "$racine"/CONTRIBUTING.md "$racine"/docs/*.md; do
  [ -f "$document" ] || continue
  # A link's target is relative to the document's folder, and must exist.
  while IFS= read -r cible; do
    case $cible in http://* | https://* | '#'*) continue ;; esac
    [ -e "$(dirname -- "$document")/${cible%%#*}" ] || signaler "$document" "$cible" "which is not in the tree"
  done < <(grep -o '](\([^)]*\))' "$document" | sed 's/^](//; s/)$//' | sort -u)
  # The words between backquotes: a path from the top of the tree, or a file's name alone.
  while IFS= read -r mot; do
    if [[ $mot =~ ^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]*)+$ ]]; then
      case $premiers in *" ${mot%%/*} "*) ;; *) continue ;; esac
      [ -e "$racine/$mot" ] || signaler "$document" "$mot" "which is not in the tree"
    elif [[ $mot =~ ^[A-Za-z0-9_-]+\.(cpp|h|sh|awk|gp|cmake|md|1)$ ]]; then
      existe_quelque_part "$mot" || signaler "$document" "$mot" "which no file of the tree is"
    fi
  done < <(grep -o '`[^`]*`' "$document" | tr -d '`' | tr ' ' '\n' | sort -u)
done

if ! command -v groff >/dev/null; then
  [ "$echecs" -eq 0 ] || exit 1
  echo "every name exists; groff is not installed: the pages are not checked"
  exit 77
fi
erreurs=$(mktemp)
trap 'rm -f -- "$erreurs"' EXIT
for page; do
  avertissements=$(groff -t -ww -z -man "$page" 2>&1)
  if [ -n "$avertissements" ]; then
    echo "FAILED: groff warns about $page:"
    printf '%s\n' "$avertissements"
    echecs=$((echecs + 1))
  fi
  if command -v man >/dev/null; then
    texte=$(MANWIDTH=80 man --warnings=w -l "$page" 2>"$erreurs")
    if [ -s "$erreurs" ]; then
      echo "FAILED: man -l warns about $page:"
      cat -- "$erreurs"
      echecs=$((echecs + 1))
    fi
    # The page of NAME(1), from its file name, with its sections of statuses and signals.
    titre=$(basename -- "$page" .1 | tr '[:lower:]' '[:upper:]')
    if [[ $texte != "$titre(1)"* ]] || ! grep -qx 'EXIT STATUS' <<<"$texte" ||
      ! grep -qx 'SIGNALS' <<<"$texte"; then
      echo "FAILED: man -l does not render $page as the page of ${titre,,}(1) with its statuses and signals"
      echecs=$((echecs + 1))
    fi
  fi
done
[ "$echecs" -eq 0 ] && echo "every name exists and $* render with no warning"
[ "$echecs" -eq 0 ]
