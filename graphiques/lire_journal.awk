# Checks that standard input is the console output of one whole run of cosinus, that the
# trace whose best training error is in best.txt comes from that run, and prepares the
# learning-curve picture.
# A run prints the banner, then for each attempt 1, 2, ... its progress lines
# "essai : epoque --->  mean best : best" for epochs 1, 2, ... and its summary line
# "essai : best", then "fin" and the weights and test lines, which are not read. Means and
# bests have 4 decimals; each progress line's best is the lowest mean so far, each summary
# line repeats the last best, and the trace's first line is that same best with six digits.
# Writes, in the current folder:
#   essai_1.dat, essai_2.dat, ...  "epoch mean" of every progress line of each attempt;
#   essais.gp  for gnuplot: nb_essais, best_essai[1..nb_essais] (the lowest mean of each
#              attempt), the kept epoch garde_essai, garde_epoque, garde_erreur, and the
#              longest attempt's epochs epoque_max.
# On an error: prints what is wrong in one line on standard output and exits with status 1,
# or 3 when the log and the trace come from different runs.

function faute(statut, raison) {
  print raison
  en_faute = statut
  exit statut
}

BEGIN {
  BANNIERE = "---------- debut ------------"
  MOYENNE = "[0-9]+\\.[0-9][0-9][0-9][0-9]"
  PROGRESSION = "^[0-9]+ : [0-9]+ --->  " MOYENNE " best : " MOYENNE "$"
  RESUME = "^[0-9]+ : " MOYENNE "$"
  if ((getline best_trace < "best.txt") <= 0)
    faute(1, "best.txt: the best training error of the trace is missing")
  essai = 0        # the attempt of the lines being read, 0 before the first
  ouvert = 0       # 1 between an attempt's first progress line and its summary line
  fin = 0          # 1 once "fin" is read
  garde_erreur = 2 # lowest mean so far (every mean is below 1)
}

NR == 1 {
  if ($0 != BANNIERE)
    faute(1, "line 1 is not the banner \"" BANNIERE "\"; is it the console output of cosinus?")
  next
}

$0 == BANNIERE {
  faute(1, sprintf("holds more than one run: a second banner at line %d", NR))
}

fin {
  if ($0 ~ PROGRESSION || $0 ~ RESUME)
    faute(1, sprintf("holds more than one run: training lines after \"fin\", at line %d", NR))
  next
}

$0 ~ PROGRESSION {
  a = $1 + 0
  e = $3 + 0
  if (a != essai || !ouvert) {
    if (a <= essai)
      faute(1, sprintf("holds more than one run: attempt %d starts again at line %d", a, NR))
    if (ouvert)
      faute(1, sprintf("line %d: attempt %d starts before the summary line of attempt %d", \
                       NR, a, essai))
    if (a != essai + 1)
      faute(1, sprintf("line %d: attempt %d follows attempt %d", NR, a, essai))
    if (e != 1)
      faute(1, sprintf("line %d: attempt %d starts at epoch %d", NR, a, e))
    if (a > 1)
      close(donnees)
    donnees = "essai_" a ".dat"
    essai = a
    ouvert = 1
    best_essai[a] = $5
  } else if (e != epoque + 1) {
    if (e <= epoque)
      faute(1, sprintf("holds more than one run: epochs of attempt %d go back at line %d", a, NR))
    faute(1, sprintf("line %d: epoch %d follows epoch %d", NR, e, epoque))
  }
  epoque = e
  if (e > epoque_max)
    epoque_max = e
  if ($5 + 0 < best_essai[a] + 0)
    best_essai[a] = $5
  # Kept: the epoch of lowest mean, the earliest of equal ones (the snapshot needs a
  # strictly lower mean). Rounding is monotonic, so the printed best is the lowest printed
  # mean so far.
  if ($5 + 0 < garde_erreur) {
    garde_erreur = $5 + 0
    garde_essai = a
    garde_epoque = e
  }
  if ($8 + 0 != garde_erreur)
    faute(1, sprintf("line %d: best %s is not the lowest mean so far, %.4f", NR, $8, garde_erreur))
  dernier_best = $8
  print e, $5 > donnees
  next
}

$0 ~ RESUME {
  if (!ouvert || $1 + 0 != essai)
    faute(1, sprintf("line %d: summary line of attempt %d without its progress lines", NR, $1))
  if ($3 != dernier_best)
    faute(1, sprintf("line %d: summary best %s is not the last best %s", NR, $3, dernier_best))
  ouvert = 0
  next
}

$0 == "fin" {
  if (essai == 0)
    faute(1, "holds no progress line (\"essai : epoque --->  mean best : best\")")
  if (ouvert)
    faute(1, sprintf("line %d: \"fin\" before the summary line of attempt %d", NR, essai))
  fin = 1
  next
}

{
  faute(1, sprintf("line %d is not a line of the training (progress, summary or \"fin\")", NR))
}

END {
  if (en_faute)
    exit en_faute
  if (essai == 0)
    faute(1, "holds no progress line (\"essai : epoque --->  mean best : best\")")
  if (!fin)
    faute(1, sprintf("ends at line %d, during attempt %d, before \"fin\": the run was cut short", \
                     NR, essai))
  # The log prints the best with 4 decimals and the trace with 6 significant digits: both
  # must be roundings of one same number, whose 4-decimal form is the log's.
  if (sprintf("%.4f", best_trace) != dernier_best) {
    # Half a unit of the sixth significant digit of the trace's number t.
    t = best_trace + 0
    unite = 1
    while (unite > t && unite > 1e-300)
      unite /= 10
    demi = unite * 5e-6
    ecart = t - dernier_best
    if (ecart < 0)
      ecart = -ecart
    if (ecart > 0.00005 + demi)
      faute(3, sprintf("the log's best training error is %s and the trace's is %s (%.4f)", \
                       dernier_best, best_trace, best_trace))
  }
  printf "nb_essais = %d\narray best_essai[%d]\n", essai, essai > "essais.gp"
  for (a = 1; a <= essai; a++)
    printf "best_essai[%d] = %.9e\n", a, best_essai[a] > "essais.gp"
  printf "garde_essai = %d\ngarde_epoque = %d\ngarde_erreur = %.9e\nepoque_max = %d\n", \
    garde_essai, garde_epoque, garde_erreur, epoque_max > "essais.gp"
}
