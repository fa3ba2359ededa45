#!/usr/bin/env bash
# Makes the two pictures of a run, after `cosinus > run.log`:
#   graphiques/tracer.sh [--] RUN_LOG TRACE_TXT [FOLDER]   (installed: cosinus-tracer)
# apprentissage.png: the mean error of every epoch, one curve per attempt, the kept epoch
# marked; ajustement.png: the network's estimate beside cos x over the test sweep, and the
# deviation under it. Both go in FOLDER (default: the current folder), both or neither.
# Needs gnuplot; installs nothing.
#
# No name given here ever reaches a shell, awk or gnuplot command as text. The inputs are
# opened by the shell and read on standard input; awk writes plain data files with fixed
# names in a private temporary folder, and gnuplot runs there on those fixed names, with the
# numbers awk checked, writing each picture to its standard output, which the shell sends to
# a file there. A picture that is a whole PNG (its signature first, its IEND chunk last) is
# copied into a private folder beside the final pictures, and checked again there; both are
# then renamed into place together. The pictures' folder is entered once before anything is
# made in it, and every name there is taken from it: a folder swapped on the way meanwhile
# (a link planted in a shared folder) is not followed. A link found at a picture's name is
# replaced, or kept as the link it is, never written through. Only mktemp, ln, cp, mv and rm
# see names, as arguments, made absolute or starting with ./ so that none is taken for an
# option.
set -euo pipefail

# Numbers in the C locale whatever the user's: awk and gnuplot would read and write 0,1
# for 0.1 under a decimal-comma locale (LANG=fr_FR.UTF-8, de_DE.UTF-8).
export LC_ALL=C

# A file-size limit then fails a write with a reason, in this shell and in every command it
# runs, instead of killing the command that writes.
trap '' XFSZ

# Messages go to descriptor 3, a copy of standard error, which stays the terminal's or the
# caller's even where a command's standard error is sent to a file (a signal's trap may run
# there). A line break in a name is shown as \n, so that a message stays one line. A signal
# that comes while the message is written waits, and the exit's clean-up ignores it.
exec 3>&2
# The name it was called by: tracer.sh, or cosinus-tracer where it is installed.
moi=${0##*/}
echec() {
  reporte=1
  local message="$moi: $*"
  printf '%s\n' "${message//$'\n'/\\n}" >&3
  exit 1
}

usage() {
  echo "usage: $moi [--] RUN_LOG TRACE_TXT [FOLDER]" >&2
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

# Clean-up on every exit, which no signal interrupts. A signal is held off (noted, and acted
# on just after) while something to clean up exists but is not yet in its variable (a
# folder just made, a command just started) and while the pictures are renamed into place,
# so that it finds both old pictures or both new ones; what it then says is what it finds.
prive=        # the private folder in TMPDIR: scripts, data files, the new pictures
cote=         # the private folder beside the pictures: the new pictures, the copy of the old
enfant=       # the running awk or gnuplot, stopped on a signal
poses=0       # 1 once both new pictures are in place
reporte=0     # 1 while a signal waits
signal_recu=  # "NAME STATUS" of a signal that waited
nettoyer() {
  trap '' HUP INT TERM
  if [ -n "$enfant" ]; then
    kill "$enfant" 2>/dev/null || true
    wait "$enfant" 2>/dev/null || true
  fi
  if [ -n "$prive" ]; then rm -rf -- "$prive"; fi
  if [ -n "$cote" ]; then rm -rf -- "$cote"; fi
}
# arreter NAME STATUS
arreter() {
  if [ "$poses" = 1 ]; then
    echo "$moi: stopped by SIG$1, both new pictures in place" >&3
  else
    echo "$moi: stopped by SIG$1; no picture changed" >&3
  fi
  exit "$2"
}
# sur_signal NAME STATUS
sur_signal() {
  if [ "$reporte" = 1 ]; then
    signal_recu="$1 $2"
  else
    arreter "$1" "$2"
  fi
}
tenir() {
  reporte=1
}
lacher() {
  reporte=0
  if [ -n "$signal_recu" ]; then
    # Unquoted: the name and the status, two words.
    arreter $signal_recu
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
  tenir
  (cd -- "$prive" && exec "$@") <&0 3>&- &
  enfant=$!
  lacher
  wait "$enfant" || statut=$?
  enfant=
  return "$statut"
}

# The first line of a file of the private folder that says something, or nothing.
premiere_ligne() {
  grep -v -m 1 '^ *$' <"$prive/$1" 2>/dev/null || true
}

# awk ended otherwise than on what it read: it could not write its data files.
# donnees_impossibles INPUT STATUS
donnees_impossibles() {
  local raison
  raison=$(premiere_ligne awk.txt)
  echec "awk could not write the data of $1 in ${TMPDIR:-/tmp} (${raison:-status $2, no reason written: is it full?})"
}

# A PNG: its signature first.
png_signe() {
  [ "$(od -An -tx1 -N8 <"$1" | tr -d ' \n')" = 89504e470d0a1a0a ]
}

# A whole PNG: the signature first, the IEND chunk (no data, its CRC) last.
png_entier() {
  png_signe "$1" &&
    [ "$(tail -c 12 <"$1" | od -An -tx1 | tr -d ' \n')" = 0000000049454e44ae426082 ]
}

tenir
if ! prive=$(mktemp -d 2>/dev/null) || [ ! -d "$prive" ]; then
  prive=
  echec "cannot make a temporary folder in ${TMPDIR:-/tmp} (TMPDIR)"
fi
prive=$(absolu "$prive")
lacher
for f in lire_journal.awk lire_trace.awk apprentissage.gp ajustement.gp; do
  { cat <"$ici/$f" >"$prive/$f"; } 2>/dev/null || echec "cannot copy $ici/$f into $prive"
done

# The trace first: the log's check needs its best training error (best.txt). awk says what
# is wrong with an input on its standard output, with status 1 (3: the log and the trace of
# different runs); its own messages go to a file. The shell's, for a file it cannot make
# there, are left out: the status and the files say enough.
statut=0
{ dans_prive awk -f lire_trace.awk <"$trace" >"$prive/raison.txt" 2>"$prive/awk.txt"; } 2>/dev/null ||
  statut=$?
raison=$(premiere_ligne raison.txt)
case $statut:${raison:+dit} in
0:*) ;;
1:dit) echec "$trace: $raison" ;;
*) donnees_impossibles "$trace" "$statut" ;;
esac
statut=0
{ dans_prive awk -f lire_journal.awk <"$journal" >"$prive/raison.txt" 2>"$prive/awk.txt"; } 2>/dev/null ||
  statut=$?
raison=$(premiere_ligne raison.txt)
case $statut:${raison:+dit} in
0:*) ;;
1:dit) echec "$journal: $raison" ;;
3:dit) echec "$journal and $trace come from different runs: $raison" ;;
*) donnees_impossibles "$journal" "$statut" ;;
esac

# From here on the pictures' folder is the working folder, which the shell holds as an open
# folder: the private folder is made there and the pictures renamed there by relative names.
CDPATH='' cd -P -- "$dossier_abs" 2>/dev/null || echec "$dossier: cannot enter this folder"
tenir
cote=$(mktemp -d ./.tracer.XXXXXX 2>/dev/null) ||
  echec "$dossier: cannot make a temporary folder in it"
lacher
# Each picture goes to gnuplot's standard output, into the private folder; its messages go
# to a file, of which the last line says why it failed. gnuplot may end well with a cut
# picture (a full disk): only a whole PNG is copied beside the pictures, where the copy's
# own failure gives its reason.
for image in "${images[@]}"; do
  script=${image%.png}.gp
  statut=0
  { dans_prive gnuplot "$script" >"$prive/$image" 2>"$prive/gnuplot.txt"; } 2>/dev/null ||
    statut=$?
  if [ "$statut" -ne 0 ]; then
    raison=$(grep -v '^ *$' <"$prive/gnuplot.txt" 2>/dev/null | tail -n 1 || true)
    echec "gnuplot failed on $script (${raison:-status $statut}); no picture changed"
  fi
  png_signe "$prive/$image" ||
    echec "gnuplot wrote no PNG for $image; no picture changed"
  png_entier "$prive/$image" ||
    echec "gnuplot wrote $image cut short, without its PNG end (is ${TMPDIR:-/tmp} full?); no picture changed"
  if ! raison=$(cat <"$prive/$image" 2>&1 >"$cote/$image"); then
    echec "cannot write $image in $dossier (${raison##*: }); no picture changed"
  fi
  png_entier "$cote/$image" ||
    echec "cannot write $image whole in $dossier; no picture changed"
done

# Both pictures are made: rename them into place, the earlier first picture kept as a
# hard link until the second is in place, to be put back if that fails. Each command of
# this stage runs with the signals of the end ignored: a signal to the whole process group
# (Ctrl-C at a terminal) would otherwise end it halfway, while this shell waits for it and
# acts on the signal only once it is done.
sans_signaux() {
  (
    trap '' HUP INT TERM
    exec "$@"
  )
}
renommer() {
  sans_signaux mv -f -T -- "$1" "$2" 2>"$prive/mv.txt"
}
pas_renomme() {
  echec "cannot rename the new pictures into $dossier ($(tail -n 1 <"$prive/mv.txt")); no picture changed"
}
ancienne=
# The copy, where no hard link can be made, is of the name itself: a link is copied as a
# link, a fifo as a fifo, never followed or read.
if [ -e "./${images[0]}" ] || [ -L "./${images[0]}" ]; then
  sans_signaux ln -- "./${images[0]}" "$cote/ancienne.png" 2>/dev/null ||
    sans_signaux cp -p -P -R -T -- "./${images[0]}" "$cote/ancienne.png" 2>/dev/null ||
    echec "cannot keep a copy of $dossier/${images[0]}; no picture changed"
  ancienne=$cote/ancienne.png
fi
tenir
renommer "$cote/${images[0]}" "./${images[0]}" || pas_renomme
if ! renommer "$cote/${images[1]}" "./${images[1]}"; then
  if [ -n "$ancienne" ]; then
    sans_signaux mv -f -T -- "$ancienne" "./${images[0]}"
  else
    sans_signaux rm -f -- "./${images[0]}"
  fi
  pas_renomme
fi
poses=1
lacher
# The names of the new pictures on standard output. Where it cannot take them (closed, a
# full disk) the failure is this script's own line, with the system's reason.
noms=
for image in "${images[@]}"; do
  chemin=$dossier/$image
  noms+="${chemin//$'\n'/\\n}"$'\n'
done
sortie_impossible() {
  echec "cannot write the pictures' names on standard output ($1); both new pictures in place"
}
{ exec 4>&1; } 2>/dev/null || sortie_impossible "Bad file descriptor"
raison=$(printf '%s' "$noms" 2>&1 >&4) || sortie_impossible "${raison##*: }"
