/*
 * Runs the whole training through entrainer_essais, fixing its stopping threshold at
 * SEUIL_CONVERGENCE.
 */
#include "apprentissage/apprentissage.h"

#include "apprentissage/essai.h"
#include "apprentissage/essais_paralleles.h"

double apprentissage(Reseau *Un_Reseau, Reseau *best_reseau, ConsoleEssais *console) {
  return entrainer_essais(Un_Reseau, best_reseau, SEUIL_CONVERGENCE, console);
}
