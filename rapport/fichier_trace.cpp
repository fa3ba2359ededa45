// The trace file's flow, the same on every system, over the steps that
// systeme/fichiers.h gives: the name looked at, what it reaches opened as it was seen, a
// new file made beside it and guarded, written, synced, closed and renamed over it, or
// removed after any failure with the earlier file as it was.
#include "rapport/fichier_trace.h"

#include "rapport/ecriture.h"
#include "systeme/fichiers.h"

#include <cerrno>
#include <cstring>

static_assert(TRACE_EST_LA_SORTIE == EST_LA_SORTIE && TRACE_EST_L_ERREUR == EST_L_ERREUR,
              "the trace's refusals are the system's answers");

FichierTrace::FichierTrace(const char *nom) {
  setp(tampon_, tampon_ + sizeof tampon_);
  // A standard stream is refused before anything is opened; the file opened is checked
  // again.
  noter(flux_standard_du_nom(nom));
  Emplacement emplacement;
  if (erreur() == 0) {
    noter(localiser(nom, &emplacement));
  }
  Existant existant;
  if (erreur() == 0) {
    noter(ouvrir_l_existant(emplacement, &existant));
  }
  if (erreur() == 0) {
    noter(ouvrir(&emplacement, &existant));
  }
  liberer(&emplacement, &existant);
}

int FichierTrace::ouvrir(Emplacement *emplacement, Existant *existant) {
  if (existant->remplacable) {
    const int erreur = creer_a_cote(emplacement->dossier, emplacement->nom, *existant);
    if (erreur == 0) {
      dossier_ = emplacement->dossier; // held until the new file is renamed or removed
      emplacement->dossier = -1;
      return 0;
    }
    if (!en_place_faute_de_remplacer(*existant, erreur)) {
      return erreur;
    }
  }
  return ouvrir_en_place(*emplacement, existant, &descripteur_);
}

int FichierTrace::creer_a_cote(int dossier, const char *cible, const Existant &existant) {
  const size_t longueur = std::strlen(cible);
  if (longueur + sizeof SUFFIXE_NOUVEAU > sizeof nouveau_) {
    return ENAMETOOLONG;
  }
  std::memcpy(cible_, cible, longueur + 1);
  std::memcpy(nouveau_, cible, longueur);
  std::memcpy(nouveau_ + longueur, SUFFIXE_NOUVEAU, sizeof SUFFIXE_NOUVEAU);
  // Nothing that would end the run between the creation and the guard that removes it.
  PoseDeLaGarde garde;
  const int descripteur = creer_nom_libre(dossier, nouveau_);
  if (descripteur < 0) {
    return errno;
  }
  const int erreur = donner_droits(descripteur, existant);
  if (erreur != 0) {
    fermer_fichier(descripteur);
    retirer(dossier, nouveau_);
    return erreur;
  }
  garde.armer(dossier, nouveau_);
  descripteur_ = descripteur;
  remplace_ = true;
  return 0;
}

int FichierTrace::ecrire(const char *debut, const char *fin) {
  return ecrire_tout_sans_sigpipe(descripteur_, debut, fin);
}

FichierTrace::~FichierTrace() {
  fermer_fichier(descripteur_);
  if (remplace_) {
    retirer(dossier_, nouveau_);
    lever_la_garde();
    fermer_dossier(dossier_);
  }
}

int FichierTrace::terminer() {
  vider();
  if (descripteur_ >= 0) {
    // The data on the disk before the name: a crash leaves the earlier file or this one.
    if (remplace_ && erreur() == 0) {
      noter(synchroniser(descripteur_));
    }
    noter(fermer_fichier(descripteur_));
    descripteur_ = -1;
  }
  if (remplace_) {
    if (erreur() == 0) {
      noter(remplacer(dossier_, nouveau_, cible_));
    }
    if (erreur() != 0) {
      retirer(dossier_, nouveau_);
    }
    lever_la_garde();
    fermer_dossier(dossier_);
    dossier_ = -1;
    remplace_ = false;
  }
  return erreur();
}
