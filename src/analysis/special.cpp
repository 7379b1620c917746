// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/special.h"

#include <cmath>

namespace analysis {

namespace {

constexpr double kEpsilon = 1e-15;
constexpr double kBig = 4503599627370496.0;  // 2^52
constexpr double kBigInverse = 2.22044604925031308085e-16;

// Lower regularised incomplete gamma P(a, x) by its power series (x < a + 1).
double igam_series(double a, double x) {
  const double ax = a * std::log(x) - x - std::lgamma(a);
  double r = a, c = 1.0, sum = 1.0;
  do {
    r += 1.0;
    c *= x / r;
    sum += c;
  } while (c / sum > kEpsilon);
  return sum * std::exp(ax) / a;
}

}  // namespace

double igamc(double a, double x) {
  if (x <= 0.0 || a <= 0.0) return 1.0;
  if (x < 1.0 || x < a) return 1.0 - igam_series(a, x);
  const double ax = a * std::log(x) - x - std::lgamma(a);
  if (ax < -709.78271289338399) return 0.0;
  // Continued fraction (Cephes' igamc).
  double y = 1.0 - a, z = x + y + 1.0, c = 0.0;
  double pkm2 = 1.0, qkm2 = x, pkm1 = x + 1.0, qkm1 = z * x;
  double ans = pkm1 / qkm1, t;
  do {
    c += 1.0;
    y += 1.0;
    z += 2.0;
    const double yc = y * c;
    const double pk = pkm1 * z - pkm2 * yc;
    const double qk = qkm1 * z - qkm2 * yc;
    if (qk != 0.0) {
      const double r = pk / qk;
      t = std::fabs((ans - r) / r);
      ans = r;
    } else {
      t = 1.0;
    }
    pkm2 = pkm1;
    pkm1 = pk;
    qkm2 = qkm1;
    qkm1 = qk;
    if (std::fabs(pk) > kBig) {
      pkm2 *= kBigInverse;
      pkm1 *= kBigInverse;
      qkm2 *= kBigInverse;
      qkm1 *= kBigInverse;
    }
  } while (t > kEpsilon);
  return ans * std::exp(ax);
}

double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

namespace {

// Ibbetson's polynomial approximation of the normal distribution function
// (Algorithm 209), which `ent` uses; |z| beyond 6 counts as infinite.
double poz(double z) {
  constexpr double kZMax = 6.0;
  double x;
  if (z == 0.0) {
    x = 0.0;
  } else {
    double y = 0.5 * std::fabs(z);
    if (y >= kZMax * 0.5) {
      x = 1.0;
    } else if (y < 1.0) {
      const double w = y * y;
      x = ((((((((0.000124818987 * w - 0.001075204047) * w + 0.005198775019) * w - 0.019198292004) * w +
                0.059054035642) * w - 0.151968751364) * w + 0.319152932694) * w - 0.531923007300) * w +
           0.797884560593) * y * 2.0;
    } else {
      y -= 2.0;
      x = (((((((((((((-0.000045255659 * y + 0.000152529290) * y - 0.000019538132) * y - 0.000676904986) * y +
                     0.001390604284) * y - 0.000794620820) * y - 0.002034254874) * y + 0.006549791214) * y -
                  0.010557625006) * y + 0.011630447319) * y - 0.009279453341) * y + 0.005353579108) * y -
            0.002141268741) * y + 0.000535310849) * y + 0.999936657524;
    }
  }
  return z > 0.0 ? ((x + 1.0) * 0.5) : ((1.0 - x) * 0.5);
}

double ex(double x) { return x < -20.0 ? 0.0 : std::exp(x); }

}  // namespace

double ent_chi_square_tail(double ax, int df) {
  constexpr double kLogSqrtPi = 0.5723649429247000870717135;
  constexpr double kInverseSqrtPi = 0.5641895835477562869480795;
  double x = ax;
  if (x <= 0.0 || df < 1) return 1.0;
  const double a = 0.5 * x;
  const bool even = (df % 2) == 0;
  double y = 0.0;
  if (df > 1) y = ex(-a);
  double s = even ? y : (2.0 * poz(-std::sqrt(x)));
  if (df <= 2) return s;
  x = 0.5 * (df - 1.0);
  double z = even ? 1.0 : 0.5;
  if (a > 20.0) {
    double e = even ? 0.0 : kLogSqrtPi;
    const double c = std::log(a);
    while (z <= x) {
      e = std::log(z) + e;
      s += ex(c * z - a - e);
      z += 1.0;
    }
    return s;
  }
  double e = even ? 1.0 : (kInverseSqrtPi / std::sqrt(a));
  double c = 0.0;
  while (z <= x) {
    e = e * (a / z);
    c = c + e;
    z += 1.0;
  }
  return c * y + s;
}

}  // namespace analysis
