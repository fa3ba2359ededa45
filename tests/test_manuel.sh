#!/usr/bin/env bash
# The manual page renders with no warning, from groff itself (all warnings) and through
# man -l as a user reads it.
#   test_manuel.sh PAGE
# Exit status 77 (skipped) where groff is missing.
set -u
page=$1
command -v groff >/dev/null || {
  echo "groff is not installed: test skipped"
  exit 77
}
echecs=0
avertissements=$(groff -t -ww -z -man "$page" 2>&1)
if [ -n "$avertissements" ]; then
  echo "FAILED: groff warns about $page:"
  printf '%s\n' "$avertissements"
  echecs=$((echecs + 1))
fi
if command -v man >/dev/null; then
  erreurs=$(mktemp)
  trap 'rm -f -- "$erreurs"' EXIT
  texte=$(MANWIDTH=80 man --warnings=w -l "$page" 2>"$erreurs")
  if [ -s "$erreurs" ]; then
    echo "FAILED: man -l warns about $page:"
    cat -- "$erreurs"
    echecs=$((echecs + 1))
  fi
  case $texte in
  COSINUS\(1\)*EXIT\ STATUS*SIGNALS*) ;;
  *)
    echo "FAILED: man -l does not render $page as the page of cosinus(1)"
    echecs=$((echecs + 1))
    ;;
  esac
fi
[ "$echecs" -eq 0 ] && echo "$page renders with no warning"
[ "$echecs" -eq 0 ]
