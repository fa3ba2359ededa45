# The learning curves: the mean absolute error of every epoch, one curve per attempt, on a
# logarithmic scale, with the kept epoch marked. Run by tracer.sh in its temporary folder on
# the files that lire_journal.awk prepared there:
#   essai_1.dat, essai_2.dat, ...  "epoch mean" of each attempt;
#   essais.gp  nb_essais, best_essai[a], garde_essai, garde_epoque, garde_erreur, autres.
# The picture goes to standard output.
load "essais.gp"
seuil = 0.01

# The other attempts in light, half-transparent colours; the kept one strong, drawn last.
couleurs = "#806a9fd0 #8040a070 #80d08a40 #80a070c0 #8050b0b0 #80c07090"
couleur(a) = word(couleurs, (a - 1) % words(couleurs) + 1)
garde = "#b00000"

set terminal pngcairo size 1000,650 enhanced font "sans,11"
set title sprintf("cosinus: mean absolute error of each epoch; kept: attempt %d, epoch %d, error %.4f", \
                  garde_essai, garde_epoque, garde_erreur)
set xlabel "epoch"
set ylabel "mean absolute error of the epoch"
set logscale y
set yrange [0.005:1]
set format y "10^{%L}"
set grid
set bmargin 8
set key outside below center horizontal maxcols 4 width 2 samplen 3 spacing 1.2
set style textbox opaque noborder
set label 1 sprintf("kept: epoch %d, error %.4f", garde_epoque, garde_erreur) \
  at first garde_epoque, first garde_erreur offset -1.5, -1.2 right front tc rgb garde boxed
donnees(a) = sprintf("essai_%d.dat", a)
plot for [autre in autres] donnees(autre + 0) using 1:2 with lines lw 1 lc rgb couleur(autre + 0) \
       title sprintf("attempt %d, best %.4f", autre + 0, best_essai[autre + 0]), \
     donnees(garde_essai) using 1:2 with lines lw 1.5 lc rgb garde \
       title sprintf("attempt %d (kept), best %.4f", garde_essai, best_essai[garde_essai]), \
     seuil with lines dt 2 lw 2 lc rgb "black" title "threshold 0.01", \
     "+" using (garde_epoque):(garde_erreur) every ::0::0 with points pt 7 ps 1.6 \
       lc rgb "black" title "kept epoch"
