#include "reseau/retropropagation.h"

double derivee(double y) {
  return (1.0 - y) * y;
}

void retropropagation(Reseau *r) {
  // Output layer: delta is the slope times the error.
  for (int k = 1; k <= NB_SORTIES; k++) {
    r->derivee3[k] = derivee(r->sortie3[k]);
  }
  for (int k = 1; k <= NB_SORTIES; k++) {
    r->delta3[k] = r->derivee3[k] * r->erreur[k];
  }
  // What each output sends back to hidden layer 2, through Z before Z changes.
  for (int k = 1; k <= NB_SORTIES; k++) {
    for (int j = 1; j <= NB_C2; j++) {
      r->retour3[k][j] = r->Z[j][k] * r->delta3[k];
    }
  }
  for (int j = 1; j <= NB_C2; j++) {
    for (int k = 1; k <= NB_SORTIES; k++) {
      r->delta_Z[j][k] = (r->eta * r->sortie2[j]) * r->delta3[k];
    }
  }
  for (int j = 1; j <= NB_C2; j++) {
    for (int k = 1; k <= NB_SORTIES; k++) {
      r->Z[j][k] = r->Z[j][k] + r->delta_Z[j][k];
    }
  }

  // Hidden layer 2: delta is the slope times what the outputs sent back.
  for (int j = 1; j <= NB_C2; j++) {
    r->derivee2[j] = derivee(r->sortie2[j]);
  }
  for (int j = 1; j <= NB_C2; j++) {
    double s = 0.0;
    for (int k = 1; k <= NB_SORTIES; k++) {
      s = s + r->retour3[k][j];
    }
    r->somme_retour2[j] = s;
  }
  for (int j = 1; j <= NB_C2; j++) {
    r->delta2[j] = r->derivee2[j] * r->somme_retour2[j];
  }
  // What each hidden-2 unit sends back to hidden layer 1, through W before W changes.
  for (int j = 1; j <= NB_C2; j++) {
    for (int i = 1; i <= NB_C1; i++) {
      r->retour2[j][i] = r->W[i][j] * r->delta2[j];
    }
  }
  for (int i = 1; i <= NB_C1; i++) {
    for (int j = 1; j <= NB_C2; j++) {
      r->delta_W[i][j] = (r->eta * r->sortie1[i]) * r->delta2[j];
    }
  }
  for (int i = 1; i <= NB_C1; i++) {
    for (int j = 1; j <= NB_C2; j++) {
      r->W[i][j] = r->W[i][j] + r->delta_W[i][j];
    }
  }

  // Hidden layer 1: delta is the slope times what hidden layer 2 sent back.
  for (int i = 1; i <= NB_C1; i++) {
    r->derivee1[i] = derivee(r->sortie1[i]);
  }
  for (int i = 1; i <= NB_C1; i++) {
    double s = 0.0;
    for (int j = 1; j <= NB_C2; j++) {
      s = s + r->retour2[j][i];
    }
    r->somme_retour1[i] = s;
  }
  for (int i = 1; i <= NB_C1; i++) {
    r->delta1[i] = r->derivee1[i] * r->somme_retour1[i];
  }
  for (int e = 1; e <= NB_ENTREES; e++) {
    for (int i = 1; i <= NB_C1; i++) {
      r->delta_M[e][i] = (r->eta * r->entree[e]) * r->delta1[i];
    }
  }
  for (int e = 1; e <= NB_ENTREES; e++) {
    for (int i = 1; i <= NB_C1; i++) {
      r->M[e][i] = r->M[e][i] + r->delta_M[e][i];
    }
  }
}
