#!/usr/bin/env bash
# The program tests leave nothing in the temporary folder: listing them (as the build
# does to discover them) and one short run of the real program, each in a fresh,
# empty TMPDIR that must still be empty afterwards.
#   test_rien_laisse.sh TESTS_PROGRAMME
set -u
tests_programme=$1
echecs=0
for arguments in --gtest_list_tests --gtest_filter=Interruption.*; do
  vide=$(mktemp -d)
  TMPDIR=$vide "$tests_programme" "$arguments" >/dev/null || {
    echo "FAILED: tests_programme $arguments did not succeed"
    echecs=$((echecs + 1))
  }
  reste=$(ls -A "$vide")
  if [ -n "$reste" ]; then
    echo "FAILED: tests_programme $arguments left in the temporary folder:" $reste
    echecs=$((echecs + 1))
  fi
  rm -rf "$vide"
done
[ "$echecs" -eq 0 ] && echo "nothing left in the temporary folder"
[ "$echecs" -eq 0 ]
