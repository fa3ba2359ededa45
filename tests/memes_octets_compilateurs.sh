#!/usr/bin/env bash
# Builds cosinus with g++ and with clang++ at every CMake build type, runs each build
# once and checks that all of them print the same console bytes and write the same
# trace.txt: no compiler and no optimisation level may change a digit.
#   tests/memes_octets_compilateurs.sh [SOURCE_DIR]
set -euo pipefail
source_dir=$(cd "${1:-$(dirname "$0")/..}" && pwd)
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
coeurs=$(nproc)

configurations=()
for compilateur in g++ clang++; do
  command -v "$compilateur" >/dev/null || { echo "FAILED: $compilateur is not installed" >&2; exit 1; }
  for type in Debug Release RelWithDebInfo MinSizeRel; do
    nom=$compilateur-$type
    cmake -S "$source_dir" -B "$travail/build-$nom" -DCMAKE_CXX_COMPILER="$compilateur" \
      -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF -DCOSINUS_WERROR=ON >/dev/null
    cmake --build "$travail/build-$nom" --target cosinus -j"$coeurs" >/dev/null
    mkdir "$travail/run-$nom"
    configurations+=("$nom")
  done
done

# One full run per build, as many at a time as there are cores.
printf '%s\n' "${configurations[@]}" | xargs -P "$coeurs" -I{} sh -c \
  'cd "$1/run-$2" && "$1/build-$2/cosinus" </dev/null >console.txt' sh "$travail" {}

reference=
statut=0
for nom in "${configurations[@]}"; do
  empreinte=$(cd "$travail/run-$nom" && cat console.txt trace.txt | sha256sum | cut -d' ' -f1)
  echo "$nom: $empreinte"
  if [ -z "$reference" ]; then
    reference=$empreinte
  elif [ "$empreinte" != "$reference" ]; then
    echo "FAILED: $nom prints other bytes than ${configurations[0]}" >&2
    statut=1
  fi
done
[ "$statut" -eq 0 ] && echo "all ${#configurations[@]} builds print the same bytes"
exit "$statut"
