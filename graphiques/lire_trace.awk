# Checks that standard input is one whole trace.txt of cosinus and prepares the fit picture.
# A trace has 93 lines: the best training error, 90 point lines "x      estimate / cos x      "
# (six spaces, " / ", six spaces) for x = 0.1, 0.2, ... 9, then the sum and the mean of the
# 90 absolute deviations |estimate - cos x|; numbers in the stream's general format (at
# most six significant digits). Anything else is an error.
# Writes, in the current folder:
#   points.dat  "x estimate cos" for the 90 points, in sweep order;
#   trace.gp    best_trace, somme_ecarts, ecart_moyen, nb_points, for gnuplot;
#   best.txt    the best training error, as the trace writes it.
# On an error: prints what is wrong in one line on standard output and exits with status 1.

function faute(raison) {
  print raison
  en_faute = 1
  exit 1
}

# |a - b| within the rounding of two six-digit numbers of size about `taille`.
function proches(a, b, taille) {
  return (a - b <= 1e-5 * taille + 1e-12) && (b - a <= 1e-5 * taille + 1e-12)
}

BEGIN {
  NB_POINTS = 90
  NOMBRE = "-?[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?"
  LIGNE_NOMBRE = "^" NOMBRE "$"
  LIGNE_POINT = "^" NOMBRE "      " NOMBRE " / " NOMBRE "      $"
  somme = 0
}

NR == 1 {
  if ($0 !~ LIGNE_NOMBRE)
    faute("line 1 is not a number (the best training error); is it the trace.txt of cosinus?")
  best = $1
  next
}

NR <= NB_POINTS + 1 {
  k = NR - 1
  if ($0 !~ LIGNE_POINT) {
    if (k > 1 && $0 ~ LIGNE_NOMBRE)
      faute(sprintf("holds %d point lines, not %d", k - 1, NB_POINTS))
    faute(sprintf("line %d is not a point line (\"x      estimate / cos x      \")", NR))
  }
  # The abscissa grows by 0.1 from 0.1; six digits hide the rounding of the additions.
  if (!proches($1 + 0, k / 10, 10))
    faute(sprintf("line %d: abscissa %s where the sweep has %.1f", NR, $1, k / 10))
  x[k] = $1
  estimation[k] = $2
  reference[k] = $4
  ecart = $2 - $4
  somme += ecart < 0 ? -ecart : ecart
  next
}

NR == NB_POINTS + 2 || NR == NB_POINTS + 3 {
  if ($0 ~ LIGNE_POINT)
    faute(sprintf("holds more than %d point lines", NB_POINTS))
  if ($0 !~ LIGNE_NOMBRE)
    faute(sprintf("line %d is not a number (the %s of the deviations)", NR, \
                  NR == NB_POINTS + 2 ? "sum" : "mean"))
  if (NR == NB_POINTS + 2)
    somme_lue = $1
  else
    moyenne_lue = $1
  next
}

{
  faute(sprintf("line %d comes after the mean of the deviations; a trace ends at line %d", \
                NR, NB_POINTS + 3))
}

END {
  if (en_faute)
    exit 1
  if (NR <= NB_POINTS + 1)
    faute(sprintf("ends after %d point lines of %d: cut short?", NR > 0 ? NR - 1 : 0, NB_POINTS))
  if (NR == NB_POINTS + 2)
    faute("ends after the sum of the deviations, without their mean: cut short?")
  # Each deviation read back is off by at most 1e-6 (two six-digit roundings).
  if (!proches(somme_lue + 0, somme, somme_lue + 0) && \
      (somme_lue - somme > NB_POINTS * 1e-6 || somme - somme_lue > NB_POINTS * 1e-6))
    faute(sprintf("the sum of the deviations %s is not that of its points (%.6g)", somme_lue, somme))
  if (!proches(moyenne_lue + 0, somme_lue / NB_POINTS, moyenne_lue + 0))
    faute(sprintf("the mean of the deviations %s is not their sum %s / %d", moyenne_lue, \
                  somme_lue, NB_POINTS))
  for (k = 1; k <= NB_POINTS; k++)
    print x[k], estimation[k], reference[k] > "points.dat"
  # %.9e keeps every digit of a six-digit number and always reads back as a real.
  printf "best_trace = %.9e\nsomme_ecarts = %.9e\necart_moyen = %.9e\nnb_points = %d\n", \
    best, somme_lue, moyenne_lue, NB_POINTS > "trace.gp"
  print best > "best.txt"
}
