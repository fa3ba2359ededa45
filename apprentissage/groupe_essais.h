// The one loop that trains a group of attempts, whichever kernel advances their epochs
// (noyaux/noyau_groupe.h) and whoever shows their lines. The rules of an attempt are
// its own: an epoch is kept when its mean is below the lowest so far, which it then
// becomes; a mean at or below the threshold ends the attempt, converged; an attempt
// ends after the plan's epochs (NB_EPOQUES in the program). Who watches the attempts
// says where the records are, which lowest mean an epoch must go below, what becomes of
// each epoch's line, of the state saved now and then and of the end of an attempt, and
// which attempts are no longer worth training.
#ifndef APPRENTISSAGE_GROUPE_ESSAIS_H
#define APPRENTISSAGE_GROUPE_ESSAIS_H

#include "noyaux/noyau_essais.h"
#include "reseau/reseau.h"

#include <chrono>

// Epochs between two saves of an attempt's state: a save costs a step and two copies of
// a record, a small part of so many epochs, and a thread that takes the attempt on
// trains again at most so many.
constexpr int LOT_POINT = 256;

// Where attempt n's state is: its working record (M, W, Z and the rate; in the lanes only
// the rate and its index-0 elements), the record its kept epoch goes into, and the
// lowest mean so far that an epoch must go below to be kept.
struct PlaceEssai {
  Reseau *reseau;
  Reseau *garde;
  double *meilleure;
};

class TemoinEssais {
public:
  virtual PlaceEssai place(int essai) = 0;
  // True where attempt essai is to be trained no further: it follows one that converged.
  virtual bool abandonne(int essai) = 0;
  // Epoch epoque of attempt essai has ended with mean moyenne, *meilleure already lowered
  // to it where it is a new low; converge: it is at or below the threshold.
  virtual void publier(int essai, int epoque, double moyenne, bool converge) = 0;
  // Attempt essai, faites epochs trained, goes on: its working record reseau (M, W, Z and
  // eta), its kept record garde whole, its lowest mean meilleure, every LOT_POINT epochs
  // and where it pauses. False where it is to be trained no further here.
  virtual bool sauver(int essai, int faites, const Reseau &reseau, const Reseau &garde,
                      double meilleure) = 0;
  // Attempt essai has no epoch after the published ones; garde: its kept record whole
  // where it has kept an epoch (converged or at its last epoch).
  virtual void terminer(int essai, const Reseau &garde) = 0;

protected:
  ~TemoinEssais() = default;
};

// Trains attempts premier to premier + nombre - 1 (1 <= nombre <= NB_VOIES) from the
// records t places, in the lanes of voies (blocks of at most largeur lanes) or, where
// voies is null, in the records themselves; an epoch mean at or below seuil ends its
// attempt, as nb_epoques epochs do (1 to NB_EPOQUES). At the end each attempt that kept an epoch
// has its kept record whole, its rate lowered as that epoch's end did. An attempt whose save t
// refuses is left as it is, its end not told. Returns true where an attempt converged.
bool entrainer_groupe(TemoinEssais *t, int premier, int nombre, EssaisVoies *voies, int largeur,
                      double seuil, int nb_epoques);

// The same for the attempts essais[0..nombre-1] in their records, or in the lanes of
// voies where it is not null (blocks of at most largeur lanes), attempt
// essais[n] from its epoch faites[n] + 1 on, until each has ended or, once echeance has
// passed, or one of them has ended, at the start of the next epoch: the attempts still
// training then pause, saved, faites[n] the epochs each has trained, their ends not told,
// and a later call with other companions takes them on. Each attempt's epochs are those
// it would train alone, so the grouping changes none of its bits. The records t places
// hold each attempt's state after faites[n] epochs: working record, kept record whole
// (where faites[n] >= 1) and lowest mean.
bool reprendre_essais(TemoinEssais *t, const int essais[], int nombre, int faites[],
                      EssaisVoies *voies, int largeur, double seuil, int nb_epoques,
                      std::chrono::steady_clock::time_point echeance);

#endif
