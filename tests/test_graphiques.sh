#!/usr/bin/env bash
# The two pictures from one real run's output, and every way tracer.sh promises to fail:
# a clear one-line message, a non-zero status, the pictures already in the folder left as
# they were, and nothing left in the temporary folder.
#   test_graphiques.sh COSINUS TRACER_SH
# Exit status 77 (skipped) where gnuplot is missing.
set -euo pipefail
absolu() {
  case $1 in
  /*) printf '%s' "$1" ;;
  *) printf '%s/%s' "$PWD" "$1" ;;
  esac
}
cosinus=$(absolu "$1")
tracer=$(absolu "$2")
command -v gnuplot >/dev/null || {
  echo "gnuplot is not installed: test skipped"
  exit 77
}

travail=$(mktemp -d)
trap 'rm -rf -- "$travail"' EXIT
cd -- "$travail"
echecs=0
echouer() {
  echo "FAILED: $*"
  echecs=$((echecs + 1))
}

# The TMPDIR of every call of tracer.sh: it must be empty after each.
tmp_tracer=$travail/tmp
mkdir tmp
tmp_vide() {
  [ -z "$(contenu tmp)" ] || {
    echouer "$1: left in TMPDIR: $(contenu tmp)"
    rm -rf tmp/* tmp/.[!.]*
  }
}

# Width and height of a PNG, read from its IHDR chunk; empty if it is no PNG.
taille_png() {
  [ "$(od -An -tx1 -N8 <"$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
  od -An -tu1 -j16 -N8 <"$1" | awk '{ printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4,
                                                      (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}

# The names in a folder, sorted, on one line.
contenu() {
  (cd -- "$1" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
}

# The names, sizes and contents of everything in a folder, the contents of a file, or what
# the name is otherwise.
etat() {
  if [ -d "$1" ]; then
    (cd -- "$1" && find . -printf '%p %y %s\n' | LC_ALL=C sort && find . -type f -exec cksum {} + | LC_ALL=C sort)
  elif [ -f "$1" ]; then
    cksum <"$1"
  elif [ -e "$1" ]; then
    stat -c %F -- "$1"
  else
    echo absent
  fi
}

# One real run, shared by every case.
"$cosinus" </dev/null >run.log || echouer "cosinus did not run"

# A good drawing of the real run: the earlier pictures of the failure cases.
mkdir bonnes
if TMPDIR=$tmp_tracer "$tracer" run.log trace.txt bonnes >sortie.txt 2>erreurs.txt; then
  for image in apprentissage:1000x650 ajustement:1000x750; do
    taille=$(taille_png "bonnes/${image%:*}.png")
    [ "$taille" = "${image#*:}" ] || echouer "${image%:*}.png is not a ${image#*:} PNG (${taille:-no PNG})"
  done
  [ "$(cat sortie.txt)" = "$(printf 'bonnes/apprentissage.png\nbonnes/ajustement.png')" ] ||
    echouer "tracer.sh did not name the two pictures it made: $(cat sortie.txt)"
  [ "$(contenu bonnes)" = "ajustement.png apprentissage.png " ] ||
    echouer "tracer.sh left more than the two pictures: $(contenu bonnes)"
else
  echouer "tracer.sh failed on a real run: $(cat erreurs.txt)"
fi
tmp_vide "real run"

# Names that a shell or gnuplot would take for code or options: each input and the folder
# under such names, drawn for real, as relative names from the current folder.
mkdir -- inj "l'essai" "-sortie \"q\" ;|&<>*?" "$(printf "l'essai/out\nligne")"
ln -- run.log "inj/x';touch PWNED;'.log"
ln -- trace.txt "l'essai/-trace \$(touch PWNED) \`touch PWNED\`.txt"
ln -- run.log "-run.log"
ln -- trace.txt "l'essai/trace.txt"
# A drawing that must succeed: dessiner NAME [--] LOG TRACE FOLDER
dessiner() {
  local nom=$1 statut=0 dossier=${*: -1}
  shift
  TMPDIR=$tmp_tracer "$tracer" "$@" >sortie.txt 2>erreurs.txt || statut=$?
  [ "$statut" -eq 0 ] || echouer "$nom: status $statut: $(cat erreurs.txt)"
  for image in apprentissage ajustement; do
    [ -n "$(taille_png "$dossier/$image.png")" ] || echouer "$nom: no $image.png in $dossier"
  done
  [ "$(contenu "$dossier")" = "ajustement.png apprentissage.png " ] || echouer "$nom: more than the two pictures in $dossier: $(contenu "$dossier")"
  [ -z "$(find . -name 'PWNED*')" ] || echouer "$nom: a name ran a command"
  tmp_vide "$nom"
  echo "$nom: status $statut"
}
dessiner "shell code in the names, after --" -- "inj/x';touch PWNED;'.log" \
  "l'essai/-trace \$(touch PWNED) \`touch PWNED\`.txt" "-sortie \"q\" ;|&<>*?"
dessiner "a leading - without --, apostrophes, a line break" "-run.log" "l'essai/trace.txt" \
  "$(printf "l'essai/out\nligne")"

# Under a decimal-comma locale the numbers are still read and written in the C one.
for langue in fr_FR.UTF-8 de_DE.UTF-8; do
  if locale -a 2>/dev/null | grep -q -i -x "${langue%.UTF-8}.utf-\?8"; then
    mkdir "langue_$langue"
    LC_ALL=$langue LANG=$langue dessiner "the locale $langue" run.log trace.txt "langue_$langue"
  else
    echo "the locale $langue is not installed here: not checked"
  fi
done

# A small log and trace that agree (attempt 1 only), for the cases that do
# not draw for real.
fin=$(grep -n -m 1 '^fin$' run.log | cut -d: -f1)
premier=$(grep -n -m 1 -E '^1 : [0-9.]+$' run.log | cut -d: -f1)
{ head -n "$premier" run.log; tail -n "+$fin" run.log; } >petit.log
best1=$(sed -n "${premier}s/^1 : //p" run.log)
{ echo "$best1"; tail -n +2 trace.txt; } >petite_trace.txt
mkdir un_essai
dessiner "a log of one attempt" petit.log petite_trace.txt un_essai

# Broken inputs, each made from the real run.
: >vide
mkdir dossier.log
head -c 1500 trace.txt >trace_coupee.txt
head -n 50 trace.txt >trace_50_lignes.txt
head -c -1 trace.txt >trace_sans_saut.txt
{ cat trace.txt; echo 0.5; } >trace_longue.txt
{ head -n 92 trace.txt; echo 0.0942782; } >trace_moyenne_fausse.txt
{ head -n 45 trace.txt; sed -n 47,93p trace.txt; } >trace_trouee.txt
{ echo 0.0250000; tail -n +2 trace.txt; } >trace_autre_run.txt
head -n 300000 run.log >journal_coupe.log
cat run.log run.log >deux_runs.log
{ head -n 250000 run.log; tail -n +2 run.log; } >run_repris.log
# Attempts 1 to 3 of the run, then its end: the best of attempt 3, not the trace's.
trois=$(grep -n -m 1 -E '^3 : [0-9.]+$' run.log | cut -d: -f1)
{ head -n "$trois" run.log; tail -n "+$fin" run.log; } >trois_essais.log
best3=$(sed -n "${trois}s/^3 : //p" run.log)
best_trace=$(head -n 1 trace.txt)
sed '5s/ best : .*/ best : 0.0001/' run.log >best_faux.log
: >fichier_sortie
mkdir image_dossier image_dossier/apprentissage.png
# A fake gnuplot, whose n-th call does what FAUX_MODE says (the others write a small PNG).
mkdir faux
gnuplot -e 'set terminal pngcairo size 20,20; unset border; unset tics; plot 1 notitle' >petite.png 2>/dev/null
cat >faux/gnuplot <<'FAUX'
#!/usr/bin/env bash
n=$(($(cat "$FAUX_COMPTE" 2>/dev/null || echo 0) + 1))
echo "$n" >"$FAUX_COMPTE"
case $FAUX_MODE:$n in
echec1:1 | echec2:2) echo "gnuplot: line 1: fake failure" >&2; exit 1 ;;
partiel2:2) head -c 200 "$FAUX_PNG"; exit 1 ;;
coupe2:2) head -c 60 "$FAUX_PNG"; exit 0 ;;
vide2:2) exit 0 ;;
texte2:2) echo "not a picture"; exit 0 ;;
piege2:2) cat "$FAUX_PNG"; rm -f "$FAUX_DOSSIER/ajustement.png"; mkdir "$FAUX_DOSSIER/ajustement.png"; exit 0 ;;
lent:1) head -c 200 "$FAUX_PNG"; echo $$ >"$FAUX_PID"; exec sleep 30 ;;
*) cat "$FAUX_PNG" ;;
esac
FAUX
chmod +x faux/gnuplot
export FAUX_COMPTE=$travail/compte FAUX_PNG=$travail/petite.png FAUX_PID=$travail/pid

# A PATH without gnuplot, holding only the tools that tracer.sh calls before it looks.
mkdir sans_gnuplot
ln -s "$(command -v bash)" sans_gnuplot/bash

# Each case: name | what the message must say (extended regex) | log | trace | folder | mode.
# "<NL>" in the log's name stands for a line break.
# Folder "anciennes": a fresh one holding the good pictures, which must stay as they were;
# "vide": a fresh empty one, which must stay empty; otherwise a name, which must not change.
# Mode: reel (the real gnuplot), faux:MODE (the fake one), sans_gnuplot, tmpdir (TMPDIR
# unusable), ulimit:N (the real gnuplot under a file-size limit of N KiB).
n=0
while IFS='|' read -r nom motif journal trace dossier mode; do
  n=$((n + 1))
  sorte=$dossier
  case $sorte in
  anciennes) dossier=cas$n && mkdir "$dossier" && cp -p bonnes/*.png "$dossier" ;;
  vide) dossier=cas$n && mkdir "$dossier" ;;
  esac
  avant=$(etat "$dossier")
  chemin=$PATH
  tmpdir=$tmp_tracer
  limite=unlimited
  journal=${journal//<NL>/$'\n'}
  rm -f compte
  case $mode in
  faux:*) chemin=$travail/faux:$PATH && export FAUX_MODE=${mode#faux:} FAUX_DOSSIER=$travail/$dossier ;;
  sans_gnuplot) chemin=$travail/sans_gnuplot ;;
  tmpdir) tmpdir=$travail/absent ;;
  ulimit:*) limite=${mode#ulimit:} ;;
  esac
  statut=0
  (
    [ "$limite" = unlimited ] || ulimit -f "$limite"
    PATH=$chemin TMPDIR=$tmpdir exec "$tracer" "$journal" "$trace" "$dossier"
  ) >sortie.txt 2>erreurs.txt || statut=$?
  message=$(cat erreurs.txt)
  [ "$statut" -ne 0 ] || echouer "$nom: status 0"
  [ "$(wc -l <erreurs.txt)" -eq 1 ] || echouer "$nom: not one line of message: $message"
  grep -q -E -e "^tracer.sh: .*($motif)" erreurs.txt || echouer "$nom: the message does not say /$motif/: $message"
  [ ! -s sortie.txt ] || echouer "$nom: named pictures: $(cat sortie.txt)"
  if [ "$mode:$sorte" = faux:piege2:anciennes ]; then
    # The second rename failed: the earlier first picture is put back.
    cmp -s bonnes/apprentissage.png "$dossier/apprentissage.png" ||
      echouer "$nom: apprentissage.png is not the earlier one"
    [ "$(contenu "$dossier")" = "ajustement.png apprentissage.png " ] ||
      echouer "$nom: left $(contenu "$dossier")"
  elif [ "$mode" = faux:piege2 ]; then
    # The same without an earlier picture: the new first one is taken away.
    [ "$(contenu "$dossier")" = "ajustement.png " ] || echouer "$nom: left $(contenu "$dossier")"
  else
    [ "$(etat "$dossier")" = "$avant" ] || echouer "$nom: $dossier changed: $(etat "$dossier" | tr '\n' ' ')"
  fi
  tmp_vide "$nom"
  echo "$nom: status $statut: $message"
done <<CAS
missing log|absent.log: no such file|absent.log|trace.txt|anciennes|reel
missing log, a leading -|-absent.log: no such file|-absent.log|trace.txt|anciennes|reel
missing log, an apostrophe|l'absent.log: no such file|l'absent.log|trace.txt|anciennes|reel
missing log, a line break|l'absent\\\\n\.log: no such file|l'absent<NL>.log|trace.txt|anciennes|reel
missing trace|absent.txt: no such file|run.log|absent.txt|anciennes|reel
folder as the log|dossier.log is a folder|dossier.log|trace.txt|anciennes|reel
/dev/null as the log|/dev/null is not a regular file|/dev/null|trace.txt|anciennes|reel
/dev/null as the trace|/dev/null is not a regular file|run.log|/dev/null|anciennes|reel
empty log|vide is empty|vide|trace.txt|anciennes|reel
empty trace|vide is empty|run.log|vide|anciennes|reel
trace given as the log|trace.txt: line 1 is not the banner|trace.txt|trace.txt|anciennes|reel
log given as the trace|run.log: line 1 is not a number|run.log|run.log|anciennes|reel
trace cut in a line|trace_coupee.txt does not end with a line break|run.log|trace_coupee.txt|anciennes|reel
trace cut after a line|trace_50_lignes.txt: ends after 49 point lines of 90|run.log|trace_50_lignes.txt|anciennes|reel
trace without its last line break|trace_sans_saut.txt does not end with a line break|run.log|trace_sans_saut.txt|anciennes|reel
trace with a line more|trace_longue.txt: line 94 comes after the mean|run.log|trace_longue.txt|anciennes|reel
trace with a point missing|trace_trouee.txt: line 46: abscissa 4.6 where the sweep has 4.5|run.log|trace_trouee.txt|anciennes|reel
trace whose mean is not its sum / 90|trace_moyenne_fausse.txt: the mean of the deviations 0.0942782|run.log|trace_moyenne_fausse.txt|anciennes|reel
log cut short|journal_coupe.log: ends at line 300000, during attempt 3, before "fin"|journal_coupe.log|trace.txt|anciennes|reel
two whole runs in one log|deux_runs.log: holds more than one run: a second banner|deux_runs.log|trace.txt|anciennes|reel
a cut run and a run without its banner|run_repris.log: holds more than one run: attempt 1 starts again|run_repris.log|trace.txt|anciennes|reel
a best that is not the lowest mean|best_faux.log: line 5: best 0.0001 is not the lowest mean|best_faux.log|trace.txt|anciennes|reel
log and trace of different runs|trois_essais.log and trace.txt come from different runs: the log's best training error is $best3 and the trace's is $best_trace|trois_essais.log|trace.txt|anciennes|reel
trace of another run|run.log and trace_autre_run.txt come from different runs|run.log|trace_autre_run.txt|anciennes|reel
missing folder|absent: no such folder|petit.log|petite_trace.txt|absent|reel
a file as the folder|fichier_sortie is not a folder|petit.log|petite_trace.txt|fichier_sortie|reel
/dev/null as the folder|/dev/null is not a folder|petit.log|petite_trace.txt|/dev/null|reel
a folder where a picture goes|image_dossier/apprentissage.png is not a regular file|petit.log|petite_trace.txt|image_dossier|reel
unusable TMPDIR|cannot make a temporary folder in $travail/absent|petit.log|petite_trace.txt|anciennes|tmpdir
gnuplot not installed|gnuplot is not installed|petit.log|petite_trace.txt|anciennes|sans_gnuplot
gnuplot failing on the first picture|gnuplot failed on apprentissage.gp \(gnuplot: line 1: fake failure\)|petit.log|petite_trace.txt|anciennes|faux:echec1
gnuplot failing on the second picture|gnuplot failed on ajustement.gp \(gnuplot: line 1: fake failure\); no picture changed|petit.log|petite_trace.txt|anciennes|faux:echec2
gnuplot failing on the second picture, no earlier ones|gnuplot failed on ajustement.gp|petit.log|petite_trace.txt|vide|faux:echec2
gnuplot failing after part of the second picture|gnuplot failed on ajustement.gp \(status 1\)|petit.log|petite_trace.txt|anciennes|faux:partiel2
gnuplot writing nothing for the second picture|gnuplot wrote no PNG for ajustement.png|petit.log|petite_trace.txt|anciennes|faux:vide2
gnuplot writing text for the second picture|gnuplot wrote no PNG for ajustement.png|petit.log|petite_trace.txt|anciennes|faux:texte2
gnuplot ending well with the second picture cut|gnuplot wrote ajustement.png cut short, without its PNG end|petit.log|petite_trace.txt|anciennes|faux:coupe2
awk unable to write its data files|awk could not write the data of petit.log in .*File too large|petit.log|petite_trace.txt|anciennes|ulimit:80
second picture that cannot be renamed in|cannot rename the new pictures|petit.log|petite_trace.txt|anciennes|faux:piege2
second picture that cannot be renamed in, no earlier ones|cannot rename the new pictures|petit.log|petite_trace.txt|vide|faux:piege2
CAS

# A signal while gnuplot draws: tracer.sh stops it at once, leaves the earlier pictures and
# nothing else, and exits with 128 + the signal's number.
for signal in TERM:143 HUP:129; do
  n=$((n + 1))
  statut=
  dossier=cas$n
  mkdir "$dossier"
  cp -p bonnes/*.png "$dossier"
  avant=$(etat "$dossier")
  rm -f compte pid
  PATH=$travail/faux:$PATH FAUX_MODE=lent TMPDIR=$tmp_tracer \
    "$tracer" petit.log petite_trace.txt "$dossier" >/dev/null 2>erreurs.txt &
  tracer_pid=$!
  for _ in $(seq 100); do [ -s pid ] && break; sleep 0.1; done
  if [ -s pid ]; then
    kill -s "${signal%:*}" "$tracer_pid"
    # It must stop gnuplot rather than wait for it (the fake one sleeps 30 s).
    for _ in $(seq 100); do kill -0 "$tracer_pid" 2>/dev/null || break; sleep 0.1; done
    ! kill -0 "$tracer_pid" 2>/dev/null || echouer "SIG${signal%:*}: tracer.sh still runs 10 s later"
    statut=0
    wait "$tracer_pid" || statut=$?
    [ "$statut" -eq "${signal#*:}" ] || echouer "SIG${signal%:*}: status $statut, not ${signal#*:}"
    [ "$(cat erreurs.txt)" = "tracer.sh: stopped by SIG${signal%:*}; no picture changed" ] ||
      echouer "SIG${signal%:*}: message: $(cat erreurs.txt)"
    ! kill -0 "$(cat pid)" 2>/dev/null || {
      echouer "SIG${signal%:*}: gnuplot still runs"
      kill "$(cat pid)"
    }
  else
    echouer "SIG${signal%:*}: the fake gnuplot did not start: $(cat erreurs.txt)"
    wait "$tracer_pid" || true
  fi
  [ "$(etat "$dossier")" = "$avant" ] || echouer "SIG${signal%:*}: $dossier changed: $(contenu "$dossier")"
  tmp_vide "SIG${signal%:*}"
  echo "SIG${signal%:*} while drawing: status ${statut:-none}"
done

# A signal late in the drawing, sent by a stand-in for ln, mv or rm at its n-th call:
# keeping a link to the earlier first picture, each rename, each removal of the final
# clean-up; to tracer.sh, or to its whole process group as Ctrl-C at a terminal sends it
# (tracer.sh then leads a group of its own), which the command must outlive. What
# tracer.sh says must be what it leaves, and it leaves nothing else.
mkdir tardif
cat >tardif/commande <<'TARDIF'
#!/usr/bin/env bash
nom=${0##*/}
n=$(($(cat "$TARDIF_COMPTE.$nom" 2>/dev/null || echo 0) + 1))
echo "$n" >"$TARDIF_COMPTE.$nom"
[ "$TARDIF" != "$nom:$n" ] || kill -s "$TARDIF_SIGNAL" "${TARDIF_GROUPE:-$PPID}"
PATH=$TARDIF_PATH exec "$nom" "$@"
TARDIF
chmod +x tardif/commande
for nom in ln mv rm; do ln -s commande "tardif/$nom"; done
export TARDIF_COMPTE=$travail/tardif_compte TARDIF_PATH=$PATH
# when | signal | to (tracer or groupe) | status | message | pictures: anciennes (the
# earlier ones) or nouvelles (both new)
while IFS='|' read -r quand signal vers attendu message images; do
  n=$((n + 1))
  dossier=cas$n
  mkdir "$dossier"
  cp -p bonnes/*.png "$dossier"
  avant=$(etat "$dossier")
  rm -f "$TARDIF_COMPTE".*
  statut=0
  lancer=("$tracer")
  groupe=
  if [ "$vers" = groupe ]; then
    lancer=(setsid -w "$tracer")
    groupe=0
  fi
  quand="$quand ($signal to $vers)"
  PATH=$travail/tardif:$PATH TARDIF=${quand%% *} TARDIF_SIGNAL=$signal TARDIF_GROUPE=$groupe \
    TMPDIR=$tmp_tracer "${lancer[@]}" petit.log petite_trace.txt "$dossier" >sortie.txt 2>erreurs.txt ||
    statut=$?
  [ "$statut" -eq "$attendu" ] || echouer "signal at $quand: status $statut, not $attendu"
  [ "$(cat erreurs.txt)" = "$message" ] || echouer "signal at $quand: message: $(cat erreurs.txt)"
  if [ "$images" = anciennes ]; then
    [ "$(etat "$dossier")" = "$avant" ] || echouer "signal at $quand: $dossier changed: $(contenu "$dossier")"
    [ ! -s sortie.txt ] || echouer "signal at $quand: named pictures: $(cat sortie.txt)"
  else
    for image in apprentissage ajustement; do
      ! cmp -s "bonnes/$image.png" "$dossier/$image.png" || echouer "signal at $quand: $image.png not new"
      [ -n "$(taille_png "$dossier/$image.png")" ] || echouer "signal at $quand: $image.png is no PNG"
    done
    [ "$(contenu "$dossier")" = "ajustement.png apprentissage.png " ] ||
      echouer "signal at $quand: left $(contenu "$dossier")"
    if [ "$statut" -eq 0 ]; then
      [ "$(cat sortie.txt)" = "$(printf '%s\n' "$dossier/apprentissage.png" "$dossier/ajustement.png")" ] ||
        echouer "signal at $quand: did not name the pictures: $(cat sortie.txt)"
    fi
  fi
  tmp_vide "signal at $quand"
  echo "signal at $quand: status $statut: $(cat erreurs.txt)"
done <<CAS
ln:1|TERM|tracer|143|tracer.sh: stopped by SIGTERM; no picture changed|anciennes
mv:1|TERM|tracer|143|tracer.sh: stopped by SIGTERM, both new pictures in place|nouvelles
mv:2|TERM|tracer|143|tracer.sh: stopped by SIGTERM, both new pictures in place|nouvelles
rm:1|TERM|tracer|0||nouvelles
rm:2|TERM|tracer|0||nouvelles
ln:1|INT|groupe|130|tracer.sh: stopped by SIGINT; no picture changed|anciennes
mv:1|INT|groupe|130|tracer.sh: stopped by SIGINT, both new pictures in place|nouvelles
mv:2|INT|groupe|130|tracer.sh: stopped by SIGINT, both new pictures in place|nouvelles
mv:1|TERM|groupe|143|tracer.sh: stopped by SIGTERM, both new pictures in place|nouvelles
mv:2|HUP|groupe|129|tracer.sh: stopped by SIGHUP, both new pictures in place|nouvelles
CAS
rm -f "$TARDIF_COMPTE".*

# An earlier first picture that is a link to a file elsewhere, as one planted in a shared
# folder, where no hard link can keep it (a stand-in ln that fails, as on a file system
# without them): the link is replaced as a name by the new picture, or, where the second
# rename fails, put back as the link it was; the file it points to is never written.
mkdir sans_ln
printf '#!/bin/sh\nexit 1\n' >sans_ln/ln
chmod +x sans_ln/ln
for mode in reel piege2; do
  n=$((n + 1))
  dossier=cas$n
  mkdir "$dossier"
  cp -p bonnes/apprentissage.png "ailleurs$n.png"
  ln -s "../ailleurs$n.png" "$dossier/apprentissage.png"
  avant=$(etat "ailleurs$n.png")
  rm -f compte
  statut=0
  PATH=$travail/sans_ln:$travail/faux:$PATH FAUX_MODE=$mode FAUX_DOSSIER=$travail/$dossier \
    TMPDIR=$tmp_tracer "$tracer" petit.log petite_trace.txt "$dossier" >sortie.txt 2>erreurs.txt ||
    statut=$?
  nom="an earlier picture that is a link, no hard link ($mode)"
  if [ "$mode" = reel ]; then
    [ "$statut" -eq 0 ] || echouer "$nom: status $statut: $(cat erreurs.txt)"
    [ ! -L "$dossier/apprentissage.png" ] && [ -n "$(taille_png "$dossier/apprentissage.png")" ] ||
      echouer "$nom: the link is not replaced by the new picture"
  else
    grep -q -e "cannot rename the new pictures" erreurs.txt || echouer "$nom: message: $(cat erreurs.txt)"
    [ "$(readlink "$dossier/apprentissage.png")" = "../ailleurs$n.png" ] ||
      echouer "$nom: the link is not put back: $(etat "$dossier/apprentissage.png")"
  fi
  [ "$(etat "ailleurs$n.png")" = "$avant" ] || echouer "$nom: the file the link points to was written"
  tmp_vide "$nom"
  echo "$nom: status $statut: $(cat erreurs.txt)"
done

# The pictures' folder renamed away and another one made at its name once the pictures are
# drawn beside it (by a stand-in for ln, which keeps the earlier first picture just before
# the renames): the pictures go into the folder that was checked, nothing into the other.
mkdir echange_ln
cat >echange_ln/ln <<'ECHANGE'
#!/usr/bin/env bash
mv -T -- "$ECHANGE_DOSSIER" "$ECHANGE_DOSSIER.tenu" && mkdir -- "$ECHANGE_DOSSIER"
PATH=$ECHANGE_PATH exec ln "$@"
ECHANGE
chmod +x echange_ln/ln
n=$((n + 1))
dossier=cas$n
mkdir "$dossier"
cp -p bonnes/*.png "$dossier"
statut=0
export ECHANGE_PATH=$PATH
PATH=$travail/echange_ln:$PATH ECHANGE_DOSSIER=$travail/$dossier \
  TMPDIR=$tmp_tracer "$tracer" petit.log petite_trace.txt "$dossier" >sortie.txt 2>erreurs.txt ||
  statut=$?
nom="the pictures' folder swapped before the renames"
[ "$statut" -eq 0 ] || echouer "$nom: status $statut: $(cat erreurs.txt)"
[ "$(contenu "$dossier.tenu")" = "ajustement.png apprentissage.png " ] ||
  echouer "$nom: the folder checked holds $(contenu "$dossier.tenu")"
! cmp -s bonnes/apprentissage.png "$dossier.tenu/apprentissage.png" ||
  echouer "$nom: the folder checked has not the new pictures"
[ -z "$(contenu "$dossier")" ] || echouer "$nom: written into the other folder: $(contenu "$dossier")"
tmp_vide "$nom"
echo "$nom: status $statut: $(cat erreurs.txt)"

# Standard output closed or full when the pictures are named, both being in place: the
# script's own line with the system's reason, and the new pictures stay.
while IFS='|' read -r nom raison; do
  n=$((n + 1))
  dossier=cas$n
  mkdir "$dossier"
  cp -p bonnes/*.png "$dossier"
  statut=0
  (
    if [ "$nom" = closed ]; then exec >&-; else exec >/dev/full; fi
    TMPDIR=$tmp_tracer exec "$tracer" petit.log petite_trace.txt "$dossier"
  ) 2>erreurs.txt || statut=$?
  [ "$statut" -eq 1 ] || echouer "standard output $nom: status $statut"
  [ "$(cat erreurs.txt)" = "tracer.sh: cannot write the pictures' names on standard output ($raison); both new pictures in place" ] ||
    echouer "standard output $nom: message: $(cat erreurs.txt)"
  for image in apprentissage ajustement; do
    ! cmp -s "bonnes/$image.png" "$dossier/$image.png" || echouer "standard output $nom: $image.png not new"
    [ -n "$(taille_png "$dossier/$image.png")" ] || echouer "standard output $nom: $image.png is no PNG"
  done
  [ "$(contenu "$dossier")" = "ajustement.png apprentissage.png " ] ||
    echouer "standard output $nom: left $(contenu "$dossier")"
  tmp_vide "standard output $nom"
  echo "standard output $nom: status $statut: $(cat erreurs.txt)"
done <<CAS
closed|Bad file descriptor
full|No space left on device
CAS

# A disk that fills up, where one can be mounted (a small tmpfs, as root): the folder of the
# pictures, which holds the earlier ones and little room more, and TMPDIR.
mkdir disque
if mount -t tmpfs -o size=240k tmpfs disque 2>/dev/null; then
  trap 'umount -- "$travail/disque"; rm -rf -- "$travail"' EXIT
  cp -p bonnes/*.png disque
  # Less room left than a new picture takes.
  head -c "$(($(df -k --output=avail disque | tail -n 1) * 1024 - 20000))" /dev/zero >disque/plein
  avant=$(etat disque)
  statut=0
  TMPDIR=$tmp_tracer "$tracer" run.log trace.txt disque >sortie.txt 2>erreurs.txt || statut=$?
  [ "$statut" -ne 0 ] || echouer "full folder: status 0"
  grep -q -x -E 'tracer.sh: cannot write apprentissage.png in disque \(No space left on device\); no picture changed' erreurs.txt ||
    echouer "full folder: message: $(cat erreurs.txt)"
  [ "$(etat disque)" = "$avant" ] || echouer "full folder: changed: $(contenu disque)"
  tmp_vide "full folder"
  echo "full folder: status $statut: $(cat erreurs.txt)"
  rm -rf disque/* disque/.[!.]*
  mkdir cas_tmp_plein
  cp -p bonnes/*.png cas_tmp_plein
  avant=$(etat cas_tmp_plein)
  statut=0
  TMPDIR=$travail/disque "$tracer" run.log trace.txt cas_tmp_plein >sortie.txt 2>erreurs.txt || statut=$?
  [ "$statut" -ne 0 ] || echouer "full TMPDIR: status 0"
  [ "$(wc -l <erreurs.txt)" -eq 1 ] || echouer "full TMPDIR: not one line: $(cat erreurs.txt)"
  grep -q -E '^tracer.sh: awk could not write the data of run.log in ' erreurs.txt ||
    echouer "full TMPDIR: message: $(cat erreurs.txt)"
  [ "$(etat cas_tmp_plein)" = "$avant" ] || echouer "full TMPDIR: changed: $(contenu cas_tmp_plein)"
  [ -z "$(contenu disque)" ] || echouer "full TMPDIR: left in it: $(contenu disque)"
  echo "full TMPDIR: status $statut: $(cat erreurs.txt)"
  umount disque
  trap 'rm -rf -- "$travail"' EXIT
else
  echo "no tmpfs can be mounted here: the full-disk cases are not run (the cut picture and the file-size limit stand in)"
fi

# The key of apprentissage.png lists the attempts in their order, the kept one in its place:
# the learning-curve script run on the real run's data, its picture also drawn as SVG text.
mkdir legende
(
  cd legende
  ici=$(dirname -- "$tracer")
  awk -f "$ici/lire_trace.awk" <../trace.txt >/dev/null &&
    awk -f "$ici/lire_journal.awk" <../run.log >/dev/null &&
    gnuplot "$ici/apprentissage.gp" -e 'set terminal svg; set output "legende.svg"; replot' >/dev/null 2>&1
) || echouer "the learning curves could not be drawn as SVG"
nb=$(sed -n 's/^nb_essais = //p' legende/essais.gp)
garde=$(sed -n 's/^garde_essai = //p' legende/essais.gp)
attendue=
for ((a = 1; a <= nb; a++)); do
  if [ "$a" = "$garde" ]; then attendue+="attempt $a (kept);"; else attendue+="attempt $a;"; fi
done
cle=$(grep -o -E 'attempt [0-9]+( \(kept\))?, best' legende/legende.svg | uniq | sed 's/, best$//' | tr '\n' ';')
[ -n "$nb" ] && [ "$cle" = "$attendue" ] || echouer "the key of apprentissage.png is not in attempt order: $cle"
echo "key of apprentissage.png: $cle"

[ "$echecs" -eq 0 ] && echo "all picture checks passed"
[ "$echecs" -eq 0 ]
