// SPDX-License-Identifier: BSD-2-Clause
// Special functions of the randomness statistics: the upper incomplete gamma
// function and the standard normal distribution, as the statistical tests
// turn their statistics into p-values.
#pragma once

namespace analysis {

// Regularised upper incomplete gamma function Q(a, x) = Gamma(a, x) / Gamma(a),
// for a > 0 and x >= 0.
double igamc(double a, double x);

// Standard normal distribution function Phi(x).
double normal_cdf(double x);

// Probability that a chi-square variable with `df` degrees of freedom exceeds
// `x`, computed by Perlman's series with Ibbetson's normal approximation, the
// way `ent` computes the percentage it prints beside its chi-square.
double ent_chi_square_tail(double x, int df);

}  // namespace analysis
