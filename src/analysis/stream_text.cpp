// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/stream_text.h"
#include "analysis/text_format.h"

#include <cmath>
#include <cstdio>

namespace analysis {

namespace {

std::string json_strings(const std::vector<std::string>& names) {
  std::string j = "[";
  for (size_t i = 0; i < names.size(); ++i) j += (i ? ", \"" : "\"") + names[i] + "\"";
  return j + "]";
}

}  // namespace

std::string ent_percent_text(double percent) {
  if (percent < 0.01) return "less than 0.01";
  if (percent > 99.99) return "more than 99.99";
  return format("%1.2f", percent);
}

std::string stream_verdict(const StreamReport& report) {
  if (report.bytes.bytes == 0) return "Verdict: no input";
  if (!any_test_applicable(report)) return "Verdict: no test applicable: too few bytes";
  const std::vector<std::string> failed = failed_tests(report);
  std::string note;
  for (const NistSummary& s : report.nist) {
    if (s.test == "FFT" && s.applicable > 0)
      note = " (the FFT test judged under its corrected variance)";
  }
  if (failed.empty()) return "Verdict: all tests pass" + note;
  std::string text = "Verdict: outside the acceptance range:";
  for (size_t i = 0; i < failed.size(); ++i) text += (i ? ", " : " ") + failed[i];
  return text + note;
}

std::string stream_text(const StreamReport& r) {
  const ByteStatistics& b = r.bytes;
  std::string t;
  t += format("Bytes:               %llu\n", static_cast<unsigned long long>(b.bytes));
  t += format("Entropy:             %f bits per byte\n", b.entropy);
  t += format("Chi-square:          %1.2f (random data would exceed it %s percent of the times)\n", b.chi_square,
              ent_percent_text(b.chi_square_percent).c_str());
  if (b.bytes < kChiSquareJudgedBytes) t += "                     not applicable: fewer than 1,280 bytes\n";
  t += format("Arithmetic mean:     %1.4f (127.5 = random)\n", b.mean);
  if (std::isnan(b.monte_carlo_pi)) t += "Monte Carlo pi:      undefined (no point: fewer than 6 bytes)\n";
  else t += format("Monte Carlo pi:      %1.9f (error %1.2f percent)\n", b.monte_carlo_pi,
                   100.0 * (std::fabs(M_PI - b.monte_carlo_pi) / M_PI));
  if (std::isnan(b.serial_correlation)) t += "Serial correlation:  undefined (all values equal)\n";
  else t += format("Serial correlation:  %1.6f (totally uncorrelated = 0.0)\n", b.serial_correlation);
  const FipsCounts& f = r.fips;
  if (f.successes + f.failures == 0) t += "\nFIPS 140-2 (blocks of 20,000 bits): not applicable: fewer than 2,504 bytes\n";
  else t += format("\nFIPS 140-2 (blocks of 20,000 bits): %llu successes, %llu failures\n",
              static_cast<unsigned long long>(f.successes), static_cast<unsigned long long>(f.failures));
  if (f.successes + f.failures > 0) t += format("  Monobit: %llu  Poker: %llu  Runs: %llu  Long run: %llu  Continuous run: %llu\n",
              static_cast<unsigned long long>(f.monobit), static_cast<unsigned long long>(f.poker),
              static_cast<unsigned long long>(f.runs), static_cast<unsigned long long>(f.long_run),
              static_cast<unsigned long long>(f.continuous_run));
  t += format("\nNIST SP 800-22 (%zu sequences of %zu bits, alpha 0.01)\n", r.sequences, r.sequence_bits);
  if (r.sequences == 0) {
    t += format("  not applicable: fewer than %zu bytes\n", r.sequence_bits / 8);
  } else {
    t += format("  %-34s %-13s %-17s %s\n", "statistic", "proportion", "acceptable", "uniformity P");
    for (const NistSummary& s : r.nist) t += "  " + nist_row_text(s) + "\n";
    t += "  * outside the acceptable range; uniformity P at least 0.0001, judged from 55 applicable sequences on\n";
    const NistBatteryJudgement j = nist_judge_battery(r.nist);
    t += format("  %zu of %zu statistics outside their range; random data puts about %.1f there, and %zu or more "
                "with probability %.6f\n",
                j.flagged, r.nist.size(), j.expected, j.flagged, j.probability);
  }
  t += "\n" + stream_verdict(r) + "\n";
  return t;
}

std::string nist_row_text(const NistSummary& s) {
  std::string t = format("%-34s ", s.label().c_str());
  if (s.applicable == 0) return t + format("not applicable to any of %zu sequences", s.sequences);
  const bool corrected = !std::isnan(s.corrected_proportion);
  t += format("%6zu/%-6zu%s %.4f-%.4f   ", s.passed, s.applicable, s.proportion_ok() || corrected ? " " : "*",
              s.proportion_min, std::fmin(1.0, s.proportion_max));
  if (!s.uniformity_judged) t += "not judged (fewer than 55 sequences)";
  else t += format("%.6f%s", s.uniformity_p, !corrected && !s.uniformity_ok() ? " *" : "");
  if (corrected) {
    t += format("\n  %-34s %6zu/%-6zu%s", "  judged with corrected variance", s.corrected_passed, s.applicable,
                s.proportion_ok() ? " " : "*");
    if (s.uniformity_judged) t += format(" %17s   %.6f%s", "", s.corrected_uniformity_p, s.uniformity_ok() ? "" : " *");
  }
  return t;
}

std::string stream_json(const StreamReport& r) {
  const ByteStatistics& b = r.bytes;
  const FipsCounts& f = r.fips;
  std::string j = "{\n";
  j += format("  \"bytes\": %llu,\n", static_cast<unsigned long long>(b.bytes));
  j += "  \"entropy\": " + json_number(b.entropy) + ",\n";
  j += "  \"chi_square\": " + json_number(b.chi_square) + ",\n";
  j += "  \"chi_square_percent\": " + json_number(b.chi_square_percent) + ",\n";
  j += "  \"mean\": " + json_number(b.mean) + ",\n";
  j += "  \"monte_carlo_pi\": " + json_number(b.monte_carlo_pi) + ",\n";
  j += "  \"serial_correlation\": " + json_number(b.serial_correlation) + ",\n";
  j += format(
      "  \"fips140_2\": {\"successes\": %llu, \"failures\": %llu, \"monobit\": %llu, \"poker\": %llu, \"runs\": %llu, "
      "\"long_run\": %llu, \"continuous_run\": %llu},\n",
      static_cast<unsigned long long>(f.successes), static_cast<unsigned long long>(f.failures),
      static_cast<unsigned long long>(f.monobit), static_cast<unsigned long long>(f.poker),
      static_cast<unsigned long long>(f.runs), static_cast<unsigned long long>(f.long_run),
      static_cast<unsigned long long>(f.continuous_run));
  j += format("  \"nist_sequence_bits\": %zu,\n  \"nist_sequences\": %zu,\n", r.sequence_bits, r.sequences);
  j += "  \"nist\": [";
  for (size_t k = 0; k < r.nist.size(); ++k) {
    const NistSummary& s = r.nist[k];
    j += k == 0 ? "\n" : ",\n";
    j += "    {\"test\": \"" + s.test + "\", \"statistic\": \"" + s.statistic + "\"";
    j += format(", \"applicable\": %zu, \"passed\": %zu", s.applicable, s.passed);
    j += ", \"proportion\": " + json_number(s.proportion) + ", \"proportion_min\": " + json_number(s.proportion_min) +
         ", \"proportion_max\": " + json_number(s.proportion_max);
    j += ", \"uniformity_p\": " + json_number(s.uniformity_p);
    if (s.test == "FFT") {
      j += format(", \"corrected_passed\": %zu", s.corrected_passed);
      j += ", \"corrected_proportion\": " + json_number(s.corrected_proportion) +
           ", \"corrected_uniformity_p\": " + json_number(s.corrected_uniformity_p);
    }
    j += std::string(", \"proportion_ok\": ") + (s.proportion_ok() ? "true" : "false") +
         ", \"uniformity_ok\": " + (s.uniformity_ok() ? "true" : "false");
    j += ", \"bins\": [";
    for (int bin = 0; bin < 10; ++bin) j += format(bin ? ", %u" : "%u", s.bins[bin]);
    j += "], \"p_values\": [";
    if (k < r.nist_p_values.size()) {
      const std::vector<double>& p = r.nist_p_values[k];
      for (size_t i = 0; i < p.size(); ++i) j += (i ? ", " : "") + json_number(p[i]);
    }
    j += "]}";
  }
  j += r.nist.empty() ? "],\n" : "\n  ],\n";
  const NistBatteryJudgement judged = nist_judge_battery(r.nist);
  j += format("  \"nist_flagged\": %zu,\n", judged.flagged);
  j += "  \"nist_flagged_expected\": " + json_number(judged.expected) + ",\n";
  j += "  \"nist_flagged_probability\": " + json_number(judged.probability) + ",\n";
  j += "  \"not_applicable\": " + json_strings(not_applicable_tests(r)) + ",\n";
  j += "  \"failed\": " + json_strings(failed_tests(r));
  j += ",\n  \"verdict\": \"" + stream_verdict(r) + "\"\n}\n";
  return j;
}

}  // namespace analysis
