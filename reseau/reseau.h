// The network record: the whole state of one feed-forward network of fixed shape
// (1 input, 10 then 15 sigmoid hidden units, 1 sigmoid output, no bias).
//
// Every vector over N units has N + 1 elements and every matrix between layers of
// A and B units has A + 1 rows of B + 1 elements; only indices 1 to N are used and
// index 0 of every dimension is never read or written. Weights and their changes
// are indexed by the sending unit first; the back-propagation tables retour3 and
// retour2 by the upper unit first. Only M, W, Z and eta carry information from one
// training step to the next; every other field is the trace of the latest step.
// A record is copied only whole, with one memcpy of its full size.
#ifndef RESEAU_RESEAU_H
#define RESEAU_RESEAU_H

constexpr int NB_ENTREES = 1; // network inputs
constexpr int NB_C1 = 10;     // units of hidden layer 1
constexpr int NB_C2 = 15;     // units of hidden layer 2
constexpr int NB_SORTIES = 1; // network outputs

struct Reseau {
  double entree[NB_ENTREES + 1];       // entree[e]: input e; x goes in entree[1]
  double cible[NB_SORTIES + 1];        // cible[k]: target of output k
  double M[NB_ENTREES + 1][NB_C1 + 1]; // M[e][i]: weight from input e to hidden-1 unit i
  double W[NB_C1 + 1][NB_C2 + 1];      // W[i][j]: weight from hidden-1 unit i to hidden-2 unit j
  double Z[NB_C2 + 1][NB_SORTIES + 1]; // Z[j][k]: weight from hidden-2 unit j to output k
  double somme1[NB_C1 + 1];            // somme1[i]: weighted input sum of hidden-1 unit i
  double sortie1[NB_C1 + 1];           // sortie1[i]: activation of hidden-1 unit i
  double somme2[NB_C2 + 1];            // somme2[j]: weighted input sum of hidden-2 unit j
  double sortie2[NB_C2 + 1];           // sortie2[j]: activation of hidden-2 unit j
  double somme3[NB_SORTIES + 1];       // somme3[k]: weighted input sum of output k
  double sortie3[NB_SORTIES + 1];      // sortie3[k]: network output k
  double erreur[NB_SORTIES + 1];       // erreur[k]: target minus output k
  double derivee3[NB_SORTIES + 1];     // derivee3[k]: sigmoid slope at output k
  double delta3[NB_SORTIES + 1];       // delta3[k]: delta of output k
  double erreur_totale;                // signed sum of erreur over the outputs
  double retour3[NB_SORTIES + 1]
                [NB_C2 + 1]; // retour3[k][j]: part of delta3[k] sent back to hidden-2 unit j
  double retour2[NB_C2 + 1]
                [NB_C1 + 1]; // retour2[j][i]: part of delta2[j] sent back to hidden-1 unit i
  double eta;                // learning rate
  double delta_Z[NB_C2 + 1]
                [NB_SORTIES + 1];       // delta_Z[j][k]: change added to Z[j][k] by the latest step
  double delta_W[NB_C1 + 1][NB_C2 + 1]; // delta_W[i][j]: change added to W[i][j] by the latest step
  double delta_M[NB_ENTREES + 1]
                [NB_C1 + 1];       // delta_M[e][i]: change added to M[e][i] by the latest step
  double derivee2[NB_C2 + 1];      // derivee2[j]: sigmoid slope at hidden-2 unit j
  double somme_retour2[NB_C2 + 1]; // somme_retour2[j]: total sent back to hidden-2 unit j
  double delta2[NB_C2 + 1];        // delta2[j]: delta of hidden-2 unit j
  double derivee1[NB_C1 + 1];      // derivee1[i]: sigmoid slope at hidden-1 unit i
  double somme_retour1[NB_C1 + 1]; // somme_retour1[i]: total sent back to hidden-1 unit i
  double delta1[NB_C1 + 1];        // delta1[i]: delta of hidden-1 unit i
};

#endif
