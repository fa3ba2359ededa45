# The fit: the network's cosine estimate and cos x over the test sweep, with the
# training points marked on the cosine, from a run's trace.txt.
#   gnuplot -c graphiques/ajustement.gp trace.txt ajustement.png
# trace.txt: line 1 the best training error; then 90 lines "x  estimate / cos x";
# then the sum and the mean of the absolute deviations.
if (ARGC < 2) {
  print "usage: gnuplot -c ajustement.gp TRACE PNG"
  exit status 2
}
trace = ARG1
sortie = ARG2

# The 17 training inputs of apprentissage/exemples.cpp.
$exemples << EOD
0.1
0.2
0.3
0.4
1.4
1.5
2.8
2.9
3.0
4.6
4.7
6.4
6.5
7.4
7.5
7.9
9.0
EOD

# A point line has four fields, "x estimate / cos": its fourth is a number.
point(colonne) = valid(4) ? column(colonne) : NaN
stats trace using (point(1)) nooutput
nb_points = STATS_records
if (nb_points == 0) {
  print sprintf("ajustement.gp: %s holds no point line", trace)
  exit status 1
}
# The first line is the best training error and the last the mean deviation.
stats trace every ::0::0 using 1 nooutput
best_erreur = STATS_min
ecart_moyen = real(system(sprintf("tail -n 1 '%s'", trace)))

set terminal pngcairo size 1000,600 enhanced font "sans,11"
set output sortie
set title sprintf("cosinus: best training error %.4g, mean deviation over %d points %.4g", \
                  best_erreur, nb_points, ecart_moyen)
set xlabel "x"
set ylabel "cos x"
set xrange [0:9.2]
set yrange [-1.25:1.25]
set grid
set key bottom left box opaque
plot trace using (point(1)):(point(2)) with lines lw 2 lc rgb "#c0392b" title "network estimate", \
     trace using (point(1)):(point(4)) with lines lw 2 dt 2 lc rgb "#2c3e50" title "cos x", \
     $exemples using 1:(cos($1)) with points pt 7 ps 1.3 lc rgb "#2980b9" title "training points"
