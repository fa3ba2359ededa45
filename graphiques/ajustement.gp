# The fit: above, the kept network's cosine estimate beside cos x over the test sweep, with
# the training inputs marked on the cosine; below, the deviation estimate - cos x. Run by
# tracer.sh in its temporary folder on the files that lire_trace.awk prepared there:
#   points.dat  "x estimate cos", the 90 points of the sweep;
#   trace.gp    best_trace, somme_ecarts, ecart_moyen, nb_points.
# The picture goes to standard output.
load "trace.gp"

# The 17 training inputs of reseau/exemples.cpp.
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

rouge = "#c0392b"
bleu = "#2980b9"
set terminal pngcairo size 1000,750 enhanced font "sans,11"
set output
set multiplot title sprintf("cosinus: the kept network over the test sweep (best training error %.4f, mean |estimate - cos x| over %d points %.4f)", \
                            best_trace, nb_points, ecart_moyen)
set xrange [0:9.2]
set grid
set lmargin 12
set rmargin 4

set origin 0, 0.40
set size 1, 0.54
set bmargin 1
set tmargin 1
set format x ""
set ylabel "cos x and the estimate"
set yrange [-1.25:1.25]
set key bottom left box opaque
plot "points.dat" using 1:2 with lines lw 2 lc rgb rouge title "network estimate", \
     "points.dat" using 1:3 with lines lw 2 dt 2 lc rgb "#2c3e50" title "cos x", \
     $exemples using 1:(cos($1)) with points pt 7 ps 1.3 lc rgb bleu title "training inputs"

set origin 0, 0
set size 1, 0.42
set tmargin 0.5
set bmargin 3.5
set format x "% g"
set xlabel "x"
set ylabel "estimate - cos x"
set autoscale y
# About five tics whatever the size of the deviations.
stats "points.dat" using ($2 - $3) nooutput
etendue = STATS_max - STATS_min
pas_y = etendue > 2 ? 1 : etendue > 1 ? 0.5 : etendue > 0.4 ? 0.1 : etendue > 0.2 ? 0.05 : 0.02
set ytics pas_y
unset key
plot "points.dat" using 1:($2 - $3) with lines lw 2 lc rgb rouge, \
     0 with lines lw 1 lc rgb "black", \
     $exemples using 1:(0) with points pt 7 ps 1 lc rgb bleu
unset multiplot
