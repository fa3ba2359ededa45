#!/usr/bin/env bash
# Builds cosinus with g++ and with clang++ at every CMake build type, runs each build
# once and checks that all of them print the same console bytes and write the same
# trace.txt: no compiler and no optimisation level may change a digit.
#   tests/memes_octets_compilateurs.sh [SOURCE_DIR [BUILD_DIR...]]
# Each BUILD_DIR is a build tree of SOURCE_DIR already configured without sanitizers (as
# the default and clang presets are): its cosinus is brought up to date and run in place
# of a fresh build of its compiler and build type, read from its cache.
set -euo pipefail
source_dir=$(cd "${1:-$(dirname "$0")/..}" && pwd)
[ $# -eq 0 ] || shift
travail=$(mktemp -d)
executions=()
# The runs still going (after a build that failed) are ended before their folder is removed.
trap '[ ${#executions[@]} -eq 0 ] || kill "${executions[@]}" 2>/dev/null || true; wait; rm -rf "$travail"' EXIT
coeurs=$(nproc)

# The value of a variable in a tree's cache, empty if it has none.
du_cache() { # BUILD_DIR NAME
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}
# The compiler of a tree, by its name here (g++, clang++) and version.
compilateur_de() { # BUILD_DIR
  local fichier
  fichier=$(ls "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null | head -n 1)
  [ -n "$fichier" ] || return 0
  case $(sed -n 's/^set(CMAKE_CXX_COMPILER_ID "\(.*\)")$/\1/p' "$fichier") in
  GNU) printf 'g++' ;;
  Clang) printf 'clang++' ;;
  esac
  printf ' %s' "$(sed -n 's/^set(CMAKE_CXX_COMPILER_VERSION "\(.*\)")$/\1/p' "$fichier")"
}

# A compiler's full version (g++ gives its major alone to -dumpversion, clang++ nothing
# to -dumpfullversion).
version_de() { # COMPILER
  local version
  version=$("$1" -dumpfullversion 2>/dev/null || true)
  [ -n "$version" ] || version=$("$1" -dumpversion)
  printf '%s' "$version"
}

# The trees given, by the configuration each stands for.
declare -A arbres=()
for arbre; do
  arbre=$(cd "$arbre" && pwd)
  [ -f "$arbre/CMakeCache.txt" ] || { echo "FAILED: $arbre is not a configured build tree" >&2; exit 1; }
  [ "$(du_cache "$arbre" CMAKE_HOME_DIRECTORY)" = "$source_dir" ] ||
    { echo "FAILED: $arbre is not a build of $source_dir" >&2; exit 1; }
  case $(du_cache "$arbre" COSINUS_SANITIZE) in
  "" | OFF) ;;
  *) echo "FAILED: $arbre is built with sanitizers, not as a user builds" >&2; exit 1 ;;
  esac
  read -r compilateur version <<<"$(compilateur_de "$arbre")" || true
  if [ -z "${compilateur:-}" ] || [ "$version" != "$(version_de "$compilateur")" ]; then
    echo "FAILED: $arbre is built by neither this g++ nor this clang++" >&2
    exit 1
  fi
  nom=$compilateur-$(du_cache "$arbre" CMAKE_BUILD_TYPE)
  [ -z "${arbres[$nom]:-}" ] || { echo "FAILED: two trees given for $nom" >&2; exit 1; }
  arbres[$nom]=$arbre
done

# Each build's full run starts as soon as that build is made, beside the builds that
# follow, whose configuring and linking leave CPUs idle: the unoptimised builds first,
# whose runs are the longest by far.
configurations=()
for compilateur in g++ clang++; do
  command -v "$compilateur" >/dev/null || { echo "FAILED: $compilateur is not installed" >&2; exit 1; }
done
for type in Debug Release RelWithDebInfo MinSizeRel; do
  for compilateur in g++ clang++; do
    nom=$compilateur-$type
    construction=${arbres[$nom]:-$travail/build-$nom}
    if [ -z "${arbres[$nom]:-}" ]; then
      cmake -S "$source_dir" -B "$construction" -DCMAKE_CXX_COMPILER="$compilateur" \
        -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF -DCOSINUS_WERROR=ON >/dev/null
    fi
    cmake --build "$construction" --target cosinus -j"$coeurs" >/dev/null
    mkdir "$travail/run-$nom"
    (cd "$travail/run-$nom" && exec "$construction/cosinus" </dev/null >console.txt) &
    executions+=($!)
    configurations+=("$nom")
  done
done
[ ${#arbres[@]} -eq 0 ] || echo "built before, reused: ${!arbres[*]}"

statut=0
for n in "${!configurations[@]}"; do
  wait "${executions[$n]}" ||
    { echo "FAILED: the run of ${configurations[$n]} ended with status $?" >&2; statut=1; }
done
executions=()
[ "$statut" -eq 0 ] || exit "$statut"

reference=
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
