#include "reseau/epoque_reference.h"
#include "reseau/exemples.h"
#include "reseau/fin_epoque.h"
#include "reseau/poids_initiaux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Training's epoch as the reference routines run it: the 17 steps, then the end of the epoch.
TEST(EpoqueApprentissage, TauxAbaisseDe0_001JusquAuPlancher) {
  init_exemples();
  Reseau r;
  std::memset(&r, 0, sizeof r);
  std::srand(12346);
  tirer_poids(&r);
  r.eta = 0.9;
  // Repeated subtraction: after 800 epochs the rate is 0.09999999999999931 before its floor.
  double attendu = 0.9;
  for (int n = 1; n <= 1000; n++) {
    fin_d_epoque(&r, somme_epoque_reference(&r, X, Y, NB_EXEMPLES));
    attendu = attendu - 0.001;
    if (attendu < 0.1)
      attendu = 0.1;
    ASSERT_EQ(r.eta, attendu) << "after epoch " << n;
  }
  EXPECT_EQ(r.eta, 0.1);
}
