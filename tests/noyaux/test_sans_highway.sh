#!/bin/sh
# The built program needs no library of Highway, whose headers alone it is built with:
# its dynamic section names no libhwy, and no symbol it takes from a library is
# Highway's (their names hold "hwy" in every mangling).
#   test_sans_highway.sh PROGRAM
# Skipped (status 77) where binutils' readelf is missing.
set -eu
programme=${1:?usage: test_sans_highway.sh PROGRAM}
command -v readelf >/dev/null 2>&1 || { echo "readelf not found: skipped"; exit 77; }

dynamique=$(readelf -d -W "$programme")
# The section read at all: the C library is always among the needed ones.
printf '%s\n' "$dynamique" | grep -q 'NEEDED.*libc\.' ||
  { echo "FAILED: no dynamic section with the C library read from $programme" >&2; exit 1; }
if printf '%s\n' "$dynamique" | grep -i 'NEEDED.*hwy'; then
  echo "FAILED: $programme needs Highway's library" >&2
  exit 1
fi

# readelf's columns: Num, Value, Size, Type, Bind, Vis, Ndx (UND: taken from a library), Name.
if readelf --dyn-syms -W "$programme" | awk '$7 == "UND" { print $8 }' | grep -i hwy; then
  echo "FAILED: $programme takes these symbols of Highway's library" >&2
  exit 1
fi
echo "no library of Highway needed"
