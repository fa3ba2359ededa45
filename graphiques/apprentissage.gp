# The learning curves: the mean absolute error of every epoch, one curve per
# attempt, on a logarithmic scale, from a run's saved console output.
#   gnuplot -c graphiques/apprentissage.gp run.log apprentissage.png
# Only the progress lines "essai : epoque --->  mean best : best" are read.
if (ARGC < 2) {
  print "usage: gnuplot -c apprentissage.gp LOG PNG"
  exit status 2
}
journal = ARG1
sortie = ARG2
seuil = 0.01

# One pass of awk keeps the progress lines as "epoch mean" in a temporary file, one
# block per attempt (blocks apart by two empty lines, which gnuplot indexes from 0),
# and prints the lowest mean of each attempt. gnuplot then reads that file as it is.
epoques = system("mktemp")
bests = system(sprintf("awk '$2 == \":\" && $4 == \"--->\" && $6 == \"best\" { " . \
  "if ($1 != a) { if (a != \"\") printf \"\\n\\n\" > f; a = $1; n++; b[n] = $5 } " . \
  "print $3, $5 > f; if ($5 < b[n]) b[n] = $5 } " . \
  "END { for (i = 1; i <= n; i++) printf \"%%s \", b[i] }' f='%s' '%s'", epoques, journal))
nb_essais = words(bests)
if (nb_essais == 0) {
  system(sprintf("rm -f '%s'", epoques))
  print sprintf("apprentissage.gp: %s holds no progress line", journal)
  exit status 1
}

set terminal pngcairo size 1000,600 enhanced font "sans,11"
set output sortie
set title "cosinus: mean absolute error of each epoch"
set xlabel "epoch"
set ylabel "mean absolute error"
set logscale y
set yrange [0.005:1]
set format y "10^{%L}"
set grid
set key top right box opaque
plot for [a = 1:nb_essais] epoques index (a - 1) using 1:2 with lines lw 1 \
       title sprintf("attempt %d, best %s", a, word(bests, a)), \
     seuil with lines dt 2 lw 2 lc rgb "black" title "threshold 0.01"
unset output
system(sprintf("rm -f '%s'", epoques))
