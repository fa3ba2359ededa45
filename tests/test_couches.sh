#!/usr/bin/env bash
# No room's test reaches above its room: every #include "..." of tests/<room>/*.cpp and
# *.h, and of the shared helpers of tests/ that those files include (followed through),
# must name a header of a room that the room sees, or no room at all. Fails naming each
# file, the helper it went through, and the include.
#   test_couches.sh TESTS_DIR ROOM=SEEN[,SEEN]...
# where SEEN are the rooms whose headers ROOM sees, itself among them (tests/CMakeLists.txt
# derives them from the links of CMakeLists.txt, where the order of the rooms is set).
set -u
dossier=$1
shift
declare -A vues=()
salles=()
for salle_et_vues; do
  salles+=("${salle_et_vues%%=*}")
  vues[${salle_et_vues%%=*}]=",${salle_et_vues#*=},"
done

# The quoted includes of a file, one a line.
inclusions() {
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"
}

echecs=0
# FILE ROOM SHOWN VIA SEEN_HELPERS: checks FILE's includes against ROOM, and those of the
# helpers of tests/ it includes; SHOWN is the room's file that the message names, VIA the
# helpers on the way.
verifier() {
  local fichier=$1 salle=$2 nomme=$3 par=$4 inclus premiere liste
  while IFS= read -r inclus; do
    premiere=${inclus%%/*}
    if [ "$premiere" != "$inclus" ] && [ -n "${vues[$premiere]+oui}" ]; then
      case ${vues[$salle]} in
      *",$premiere,"*) ;;
      *)
        liste=${vues[$salle]#,}
        liste=${liste%,}
        echo "$nomme${par:+ (through $par)}: #include \"$inclus\" names room $premiere," \
          "above the tests of $salle, which see ${liste//,/, } alone" >&2
        echecs=$((echecs + 1))
        ;;
      esac
    elif [ -f "$dossier/$inclus" ]; then
      case " $par " in
      *" $inclus "*) ;; # already followed
      *) verifier "$dossier/$inclus" "$salle" "$nomme" "${par:+$par }$inclus" ;;
      esac
    fi
  done < <(inclusions "$fichier")
}

nb_fichiers=0
for salle in "${salles[@]}"; do
  [ -d "$dossier/$salle" ] || continue
  for fichier in "$dossier/$salle"/*.cpp "$dossier/$salle"/*.h; do
    [ -f "$fichier" ] || continue
    nb_fichiers=$((nb_fichiers + 1))
    verifier "$fichier" "$salle" "tests/$salle/${fichier##*/}" ""
  done
done

if [ "$nb_fichiers" -eq 0 ]; then
  echo "no test file found in $dossier/<room>/: nothing was checked" >&2
  exit 1
fi
if [ "$echecs" -gt 0 ]; then
  echo "$echecs include(s) above their room" >&2
  exit 1
fi
echo "$nb_fichiers test files of ${#salles[@]} rooms, none including above its room"
