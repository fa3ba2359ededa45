#!/usr/bin/env bash
# Makes the two pictures of a run, after `cosinus > run.log`:
#   graphiques/tracer.sh [--] RUN_LOG TRACE_TXT [FOLDER]
# apprentissage.png: the mean error of every epoch, one curve per attempt, the kept epoch
# marked; ajustement.png: the network's estimate beside cos x over the test sweep, and the
# deviation under it. Both go in FOLDER (default: the current folder), both or neither.
# Needs gnuplot; installs nothing.
#
# No name given here ever reaches a shell, awk or gnuplot command as text. The inputs are
# opened by the shell and read on standard input; awk writes plain data files with fixed
# names in a private temporary folder, and gnuplot runs there on those fixed names, with the
# numbers awk checked, writing each picture to its standard output, which the shell sends to
# a file of a private folder beside the final pictures. Both are then renamed into place
# together. Only mktemp, ln, cp, mv and rm see names, as arguments, made absolute so that
# none is taken for an option.
set -euo pipefail

# Messages go to descriptor 3, a copy of standard error, which stays the terminal's or the
# caller's even where a command's standard error is sent to a file (a signal's trap may run
# there).
exec 3>&2
echec() {
  echo "tracer.sh: $*" >&3
  exit 1
}

usage() {
  echo "usage: tracer.sh [--] RUN_LOG TRACE_TXT [FOLDER]" >&2
  exit 2
}

# An absolute form of a name: relative names start with the current folder, so that no
# name begins with "-" and each stays valid in another working folder.
absolu() {
  case $1 in
  /*) printf '%s' "$1" ;;
  *) printf '%s/%s' "$PWD" "$1" ;;
  esac
}

# An input must be a readable, non-empty regular file; says what it is otherwise.
verifier_entree() {
  local nom=$1
  if [ -d "$nom" ]; then
    echec "$nom is a folder, not a file"
  elif [ ! -e "$nom" ]; then
    echec "$nom: no such file"
  elif [ ! -f "$nom" ]; then
    echec "$nom is not a regular file"
  elif [ ! -r "$nom" ]; then
    echec "$nom cannot be read"
  elif [ ! -s "$nom" ]; then
    echec "$nom is empty"
  fi
}

[ "${1-}" != -- ] || shift
if [ $# -lt 2 ] || [ $# -gt 3 ]; then usage; fi
journal=$1
trace=$2
dossier=${3:-.}

command -v gnuplot >/dev/null ||
  echec "gnuplot is not installed; on Debian: apt-get install gnuplot-nox"
# The folder of this script, through any symbolic link: the awk and gnuplot scripts.
ici=$(dirname -- "$(readlink -f -- "${BASH_SOURCE[0]}")")
verifier_entree "$journal"
verifier_entree "$trace"
[ "$(tail -c 1 <"$trace" | od -An -tx1 | tr -d ' ')" = 0a ] ||
  echec "$trace does not end with a line break: cut short?"
if [ ! -e "$dossier" ]; then
  echec "$dossier: no such folder"
elif [ ! -d "$dossier" ]; then
  echec "$dossier is not a folder"
elif [ ! -w "$dossier" ] || [ ! -x "$dossier" ]; then
  echec "$dossier: cannot write in this folder"
fi
images=(apprentissage.png ajustement.png)
for image in "${images[@]}"; do
  if [ -e "$dossier/$image" ] || [ -L "$dossier/$image" ]; then
    [ -f "$dossier/$image" ] ||
      echec "$dossier/$image is not a regular file; it would be replaced by a picture"
  fi
done

dossier_abs=$(absolu "$dossier")

# Clean-up on every exit. A signal is held off while the pictures are renamed into place,
# so that it finds both old pictures or both new ones, and acted on just after.
prive=        # the private folder in TMPDIR: scripts and data files
cote=         # the private folder beside the pictures: the new pictures, the copy of the old
enfant=       # the running awk or gnuplot, stopped on a signal
critique=0
signal_recu=
nettoyer() {
  if [ -n "$enfant" ]; then
    kill "$enfant" 2>/dev/null || true
    wait "$enfant" 2>/dev/null || true
  fi
  if [ -n "$prive" ]; then rm -rf -- "$prive"; fi
  if [ -n "$cote" ]; then rm -rf -- "$cote"; fi
}
# sur_signal NAME STATUS
sur_signal() {
  if [ "$critique" = 1 ]; then
    signal_recu=$2
  else
    echo "tracer.sh: stopped by SIG$1; no picture changed" >&3
    exit "$2"
  fi
}
trap nettoyer EXIT
trap 'sur_signal HUP 129' HUP
trap 'sur_signal INT 130' INT
trap 'sur_signal TERM 143' TERM

# Runs a command in the private folder, in the background so that a signal stops it at once
# (its standard input given explicitly, or bash would make it /dev/null);
# returns its status.
dans_prive() {
  local statut=0
  (cd -- "$prive" && exec "$@") <&0 3>&- &
  enfant=$!
  wait "$enfant" || statut=$?
  enfant=
  return "$statut"
}

if ! prive=$(mktemp -d 2>/dev/null) || [ ! -d "$prive" ]; then
  prive=
  echec "cannot make a temporary folder in ${TMPDIR:-/tmp} (TMPDIR)"
fi
prive=$(absolu "$prive")
for f in lire_journal.awk lire_trace.awk apprentissage.gp ajustement.gp; do
  { cat <"$ici/$f" >"$prive/$f"; } 2>/dev/null || echec "cannot copy $ici/$f into $prive"
done

# The trace first: the log's check needs its best training error (best.txt).
statut=0
dans_prive awk -f lire_trace.awk <"$trace" >"$prive/raison.txt" || statut=$?
[ "$statut" -eq 0 ] || echec "$trace: $(head -n 1 <"$prive/raison.txt")"
statut=0
dans_prive awk -f lire_journal.awk <"$journal" >"$prive/raison.txt" || statut=$?
case $statut in
0) ;;
3) echec "$journal and $trace come from different runs: $(head -n 1 <"$prive/raison.txt")" ;;
*) echec "$journal: $(head -n 1 <"$prive/raison.txt")" ;;
esac

cote=$(mktemp -d "$dossier_abs/.tracer.XXXXXX" 2>/dev/null) ||
  echec "$dossier: cannot make a temporary folder in it"
# Each picture goes to gnuplot's standard output; its messages go to a file, of which the
# last line says why it failed.
for image in "${images[@]}"; do
  script=${image%.png}.gp
  statut=0
  dans_prive gnuplot "$script" >"$cote/$image" 2>"$prive/gnuplot.txt" || statut=$?
  if [ "$statut" -ne 0 ]; then
    raison=$(grep -v '^ *$' <"$prive/gnuplot.txt" | tail -n 1 || true)
    echec "gnuplot failed on $script (${raison:-status $statut}); no picture changed"
  fi
  [ "$(od -An -tx1 -N8 <"$cote/$image" | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    echec "gnuplot wrote no PNG for $image; no picture changed"
done

# Both pictures are made: rename them into place, the earlier first picture kept as a
# hard link until the second is in place, to be put back if that fails.
renommer() {
  mv -f -T -- "$1" "$2" 2>"$prive/mv.txt"
}
pas_renomme() {
  critique=0
  echec "cannot rename the new pictures into $dossier ($(tail -n 1 <"$prive/mv.txt")); no picture changed"
}
ancienne=
if [ -e "$dossier_abs/${images[0]}" ]; then
  ln -- "$dossier_abs/${images[0]}" "$cote/ancienne.png" 2>/dev/null ||
    cp -p -- "$dossier_abs/${images[0]}" "$cote/ancienne.png" 2>/dev/null ||
    echec "cannot keep a copy of $dossier/${images[0]}; no picture changed"
  ancienne=$cote/ancienne.png
fi
critique=1
renommer "$cote/${images[0]}" "$dossier_abs/${images[0]}" || pas_renomme
if ! renommer "$cote/${images[1]}" "$dossier_abs/${images[1]}"; then
  if [ -n "$ancienne" ]; then
    mv -f -T -- "$ancienne" "$dossier_abs/${images[0]}"
  else
    rm -f -- "$dossier_abs/${images[0]}"
  fi
  pas_renomme
fi
critique=0
[ -z "$signal_recu" ] || exit "$signal_recu"
printf '%s\n' "$dossier/${images[0]}" "$dossier/${images[1]}"
