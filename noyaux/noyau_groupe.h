// A group of 1 to NB_VOIES attempts advanced together, one epoch at a time, whatever
// kernel runs the epochs: the training loop sees only this. Two kinds sit behind it,
// and a group may hold both, its first attempts in the one, the others in the other.
// - The attempt lanes (EssaisVoies): the weights stay in vector lanes from one epoch to
//   the next.
// - Records: each attempt's own record through epoques_noyau, which leaves in it the
//   weights alone, not the trace of the epoch's last step.
// In both an epoch of a new low notes only the weights before its last step; that step,
// run again by the readable routines when the kept record is asked for, rebuilds the
// whole record the epoch left. Both give the same sums, the same kept epochs and the
// same kept records, to the bit.
#ifndef NOYAUX_NOYAU_GROUPE_H
#define NOYAUX_NOYAU_GROUPE_H

#include "noyaux/noyau.h"
#include "noyaux/noyau_essais.h"
#include "reseau/reseau.h"

struct GroupeEssais {
  int nb;                    // attempts, 1 to NB_VOIES
  EssaisVoies *voies;        // the lanes' state; null for records alone
  int en_voies;              // attempts 0 to en_voies - 1 in the lanes, the others records
  Reseau *reseaux[NB_VOIES]; // reseaux[n]: attempt n's record (records: its weights; lanes:
                             // only its index-0 elements, the weights being in lane n)
  Reseau *gardes[NB_VOIES];  // gardes[n]: where attempt n's kept record goes
  unsigned gardees;          // attempts that have kept an epoch, bit n for attempt n
  double x_dernier;          // the last sample of the epochs run (the rebuild's)
  double y_dernier;
  // The records: avant[n], attempt n's weights before the last step of its kept epoch,
  // and eta_gardes[n] the rate of that epoch, before it was lowered.
  PoidsReseau avant[NB_VOIES];
  double eta_gardes[NB_VOIES];
};

// Starts a group of nb attempts (1 <= nb <= NB_VOIES) from the M, W, Z of reseaux[0 ..
// nb - 1], in the lanes of voies (blocks of at most largeur lanes: 2, 4 or NB_VOIES)
// where voies is not null and the lanes may run (noyau_essais_disponible()), else in the
// records themselves. In the lanes, the attempts en_voies(nb, ...) says; those left,
// records. Writes g whole and, for the lanes, voies whole.
void charger_groupe(GroupeEssais *g, EssaisVoies *voies, Reseau *const reseaux[],
                    Reseau *const gardes[], int nb, int largeur);

// Attempts of a group of nb (nb >= 1) that go in the lanes, in blocks of bloc lanes
// (bloc >= 1), beside a one-attempt epoch that best takes cote records side by side: all
// where they fill one block at most or every block they take; else those of the full
// blocks, the few left (no more than cote) side by side. A block costs as much for a
// lane or two in use as for all of them, and those few side by side cost less: on AVX2
// four lanes and two records rather than two blocks, on two-lane targets a block and a
// record alone rather than two blocks, for three attempts.
int en_voies(int nb, int bloc, int cote);

// One epoch of every attempt n of g at rate eta[n] over samples 1 to nb_exemples
// (nb_exemples >= 1): what epoque_noyau does to a record of attempt n's weights, its sum
// in sommes[n]. Attempt n keeps its epoch when the mean, sommes[n] / nb_exemples, is
// below bornes[n] (-inf: never). Records: the M, W, Z of reseaux[n] are those weights,
// its eta set to eta[n], its trace fields not the epoch's. Returns the attempts kept at
// this epoch, bit n for attempt n, and adds them to g->gardees.
unsigned epoque_groupe(GroupeEssais *g, const double x[], const double y[], int nb_exemples,
                       const double eta[], const double bornes[], double sommes[]);

// Writes gardes[n] whole: the record attempt n's last kept epoch left (its eta that
// epoch's rate, trace fields from its last step, index-0 elements those of reseaux[n]).
// Only where bit n of g->gardees is set.
void rendre_garde(GroupeEssais *g, int n);

// Writes the M, W, Z of reseaux[n] with attempt n's weights now (an attempt in a record:
// there already); nothing else of it.
void rendre_reseau(GroupeEssais *g, int n);

#endif
