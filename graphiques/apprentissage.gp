# The learning curves: the mean absolute error of every epoch, one curve per attempt, on a
# logarithmic scale, with the kept epoch marked. Run by tracer.sh in its temporary folder on
# the files that lire_journal.awk prepared there:
#   essai_1.dat, essai_2.dat, ...  "epoch mean" of each attempt;
#   essais.gp  nb_essais, best_essai[a], garde_essai, garde_epoque, garde_erreur,
#              epoque_max.
# The picture goes to standard output.
load "essais.gp"
seuil = 0.01

# The other attempts in light, half-transparent colours; the kept one strong, and drawn once
# more, without a title, over the others. The key lists the attempts in their order.
couleurs = "#806a9fd0 #8040a070 #80d08a40 #80a070c0 #8050b0b0 #80c07090"
couleur(a) = a == garde_essai ? garde : word(couleurs, (a - 1) % words(couleurs) + 1)
garde = "#b00000"
titre(a) = sprintf(a == garde_essai ? "attempt %d (kept), best %.4f" : "attempt %d, best %.4f", \
                   a, best_essai[a])

set terminal pngcairo size 1000,650 enhanced font "sans,11"
set output
set title sprintf("cosinus: mean absolute error of each epoch; kept: attempt %d, epoch %d, error %.4f", \
                  garde_essai, garde_epoque, garde_erreur)
set xlabel "epoch" offset 0, 0.4
set ylabel "mean absolute error of the epoch"
set logscale y
set yrange [0.005:1]
set format y "10^{%L}"
set grid
set bmargin 8
set key outside below center horizontal maxcols 4 width 2 samplen 3 spacing 1.2
set style textbox opaque noborder
# The label of the kept epoch, under it, on the side where it fits.
texte_garde = sprintf("kept: epoch %d, error %.4f", garde_epoque, garde_erreur)
cote_garde = garde_epoque > epoque_max / 2 ? -1 : 1
set label 1 texte_garde at first garde_epoque, first garde_erreur offset 1.5 * cote_garde, -1.2 \
  front tc rgb garde boxed
if (cote_garde < 0) { set label 1 right } else { set label 1 left }
donnees(a) = sprintf("essai_%d.dat", a)
plot for [a = 1:nb_essais] donnees(a) using 1:2 with lines lw (a == garde_essai ? 1.5 : 1) \
       lc rgb couleur(a) title titre(a), \
     donnees(garde_essai) using 1:2 with lines lw 1.5 lc rgb garde notitle, \
     seuil with lines dt 2 lw 2 lc rgb "black" title "threshold 0.01", \
     "+" using (garde_epoque):(garde_erreur) every ::0::0 with points pt 7 ps 1.6 \
       lc rgb "black" title "kept epoch"
