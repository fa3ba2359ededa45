// The two console lines of training: the progress line of an epoch and the summary
// line of an attempt, in the console's fixed, 4-decimal notation.
#ifndef APPRENTISSAGE_LIGNES_ESSAI_H
#define APPRENTISSAGE_LIGNES_ESSAI_H

// The progress line of an epoch on std::cout: "essai : epoque --->  mean best : best".
void affiche_progression(int essai, int epoque, double erreur_moyenne, double best_erreur);

// The summary line of an attempt on std::cout: "essai : best".
void affiche_bilan(int essai, double best_erreur);

#endif
