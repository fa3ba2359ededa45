#include "apprentissage/plan_essais.h"

#include "noyaux/noyau_essais.h"

#include <algorithm>

PlanEssais plan_essais(int nb_cpu, int largeur, int cote) {
  // The run lasts about as long as its longest group, and a group costs about what its
  // kernel costs for its attempts (README, Performance): one attempt alone, the lanes
  // about the same for two, three or four attempts, whatever the block holds, the
  // one-attempt epoch side by side less than that for the records it best takes (two
  // with AVX2, three with AVX-512). So:
  // - without lanes, one attempt per group, as many threads as CPUs (at most six);
  // - with lanes and six CPUs or more, the same: nothing is left to share;
  // - with lanes and fewer CPUs, as many groups as CPUs, but at least enough for
  //   NB_ESSAIS attempts in groups of NB_PAR_GROUPE, the attempts shared out evenly
  //   (two: 1-3 and 4-6; four: 1-2, 3-4, 5, 6);
  //   a group of at most cote attempts side by side, a larger one in blocks of at most
  //   NB_PAR_GROUPE lanes.
  // A thread per CPU: the printing thread sleeps while it waits for epochs.
  // With lanes and one CPU, the six in one group, in blocks of the target's width: as
  // few blocks as that width allows. One block of eight lanes (AVX-512) costs less than
  // two of three side by side; three blocks of two (SSE4, NEON) are three quarters of
  // the four blocks that 3 + 3 take; with four lanes (AVX2), one block and the two left
  // side by side, which the group itself decides (en_voies, noyaux/noyau_groupe.h), as
  // it takes the third of a group of three on two-lane targets alone.
  const int cpu = std::max(1, nb_cpu);
  PlanEssais plan;
  const bool un_bloc = largeur > 1 && cpu == 1;
  plan.largeur = un_bloc ? NB_VOIES : NB_PAR_GROUPE;
  if (un_bloc) {
    plan.nb_groupes = 1;
  } else if (largeur <= 1 || cpu >= NB_ESSAIS) {
    plan.nb_groupes = NB_ESSAIS;
  } else {
    const int minimum = (NB_ESSAIS + NB_PAR_GROUPE - 1) / NB_PAR_GROUPE;
    plan.nb_groupes = std::max(cpu, minimum);
  }
  plan.nb_fils = std::min(cpu, plan.nb_groupes);
  int essai = 1;
  for (int g = 1; g <= plan.nb_groupes; g++) {
    // The first NB_ESSAIS mod nb_groupes groups take one attempt more.
    const int reste = NB_ESSAIS % plan.nb_groupes;
    plan.premier[g] = essai;
    plan.nombre[g] = NB_ESSAIS / plan.nb_groupes + (g <= reste ? 1 : 0);
    plan.cote_a_cote[g] = plan.nombre[g] > 1 && plan.nombre[g] <= cote;
    essai += plan.nombre[g];
  }
  // Where some CPUs would carry two attempts side by side and others one (four and five
  // CPUs), the pairs bound the run while the lone attempts end early: in relay, each
  // attempt trains alone part of the time, the pairs re-formed from the most advanced.
  plan.relais_us =
      largeur > 1 && cote >= 2 && cpu > NB_ESSAIS / 2 && cpu < NB_ESSAIS ? RELAIS_US : 0;
  // On two CPUs with lanes of four and pairs side by side (AVX2), three attempts in a
  // block cost as much as four, and a pair side by side costs less an attempt than
  // either: four in lanes and two side by side, in relay, each attempt taking its turn
  // in the pair (by the per-call figures, about 7 % less than 3 + 3 in lanes).
  plan.relais_voies = 0;
  if (cpu == 2 && largeur == NB_PAR_GROUPE && cote == NB_ESSAIS - NB_PAR_GROUPE) {
    plan.relais_us = RELAIS_US;
    plan.relais_voies = NB_PAR_GROUPE;
  }
  plan.nb_epoques = NB_EPOQUES;
  return plan;
}
