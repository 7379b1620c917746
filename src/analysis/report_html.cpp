// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/report_html.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "analysis/stream_text.h"
#include "analysis/svg.h"
#include "analysis/text_format.h"

namespace analysis {

namespace {

const char kStyle[] =
    "body{font-family:sans-serif;margin:24px;color:#222;max-width:1180px}"
    "h1{font-size:20px}h2{font-size:16px;margin-top:28px}"
    "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:3px 8px;text-align:right}"
    "th{background:#eee}td.l,th.l{text-align:left}.bad{color:#b00020;font-weight:bold}"
    ".grid{display:flex;flex-wrap:wrap;gap:12px}.grid figure{margin:0}figcaption{font-size:12px}"
    ".verdict{font-weight:bold;margin-top:16px}svg{max-width:100%;height:auto}";

std::string page_open(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>" + xml_escape(title) +
         "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" + xml_escape(title) + "</h1>\n";
}

const char kPageClose[] = "</body>\n</html>\n";

std::string row(const std::string& name, const std::string& value, bool bad = false) {
  return "<tr><td class=\"l\">" + xml_escape(name) + "</td><td" + (bad ? " class=\"bad\"" : "") + ">" +
         xml_escape(value) + "</td></tr>\n";
}

std::string matrix_line(const char* name, const SacMatrix& m) {
  return format("%-22s max |p-0.5| %.4f  chi-square %.1f (p %.4f)  mean bits changed %.3f\n", name,
                m.max_deviation, m.chi_square, m.chi_square_p, m.mean_changed);
}

}  // namespace

std::string stream_report_html(const StreamReport& r, const std::string& source) {
  const ByteStatistics& b = r.bytes;
  std::string h = page_open("Randomness analysis of " + source);
  const bool chi_bad = b.bytes > 0 && (b.chi_square_percent < 1.0 || b.chi_square_percent > 99.0);

  h += "<section id=\"byte-statistics\">\n<h2>Byte statistics</h2>\n<table>\n";
  h += row("bytes", format("%llu", static_cast<unsigned long long>(b.bytes)));
  h += row("entropy (bits per byte)", format("%f", b.entropy));
  h += row("chi-square", format("%1.2f", b.chi_square), chi_bad);
  h += row("random data would exceed it (percent)", ent_percent_text(b.chi_square_percent), chi_bad);
  h += row("arithmetic mean (127.5 = random)", format("%1.4f", b.mean));
  // ent's values without a meaning on this input (no point for pi, all
  // bytes equal for the correlation) are undefined, as the text says.
  const auto value = [](double v, const char* spec) { return std::isnan(v) ? std::string("undefined") : format(spec, v); };
  h += row("Monte Carlo value of pi", value(b.monte_carlo_pi, "%1.9f"));
  h += row("serial correlation (0.0 = uncorrelated)", value(b.serial_correlation, "%1.6f"));
  h += "</table>\n</section>\n";

  h += "<section id=\"byte-histogram\">\n<h2>Byte histogram</h2>\n" + svg_byte_histogram(b) + "</section>\n";

  const FipsCounts& f = r.fips;
  h += "<section id=\"fips140-2\">\n<h2>FIPS 140-2 (blocks of 20,000 bits)</h2>\n<table>\n";
  h += row("successes", format("%llu", static_cast<unsigned long long>(f.successes)));
  h += row("failures", format("%llu", static_cast<unsigned long long>(f.failures)));
  h += row("monobit", format("%llu", static_cast<unsigned long long>(f.monobit)));
  h += row("poker", format("%llu", static_cast<unsigned long long>(f.poker)));
  h += row("runs", format("%llu", static_cast<unsigned long long>(f.runs)));
  h += row("long run", format("%llu", static_cast<unsigned long long>(f.long_run)));
  h += row("continuous run", format("%llu", static_cast<unsigned long long>(f.continuous_run)), f.continuous_run > 0);
  h += "</table>\n</section>\n";

  h += format("<section id=\"nist\">\n<h2>NIST SP 800-22 (%zu sequences of %zu bits, alpha 0.01)</h2>\n",
              r.sequences, r.sequence_bits);
  if (r.sequences == 0) {
    h += format("<p>Not run: the input holds fewer than %zu bytes.</p>\n", r.sequence_bits / 8);
  } else {
    h += "<table>\n<tr><th class=\"l\">test</th><th class=\"l\">statistic</th><th>passed</th><th>acceptable "
         "proportion</th><th>uniformity P</th></tr>\n";
    for (const NistSummary& s : r.nist) {
      h += "<tr><td class=\"l\">" + xml_escape(s.test) + "</td><td class=\"l\">" + xml_escape(s.statistic) + "</td>";
      if (s.applicable == 0) {
        h += "<td colspan=\"3\">not applicable</td></tr>\n";
        continue;
      }
      h += std::string("<td") + (s.proportion_ok() ? "" : " class=\"bad\"") +
           format(">%zu/%zu</td><td>%.4f to %.4f</td><td", s.passed, s.applicable, s.proportion_min,
                  std::fmin(1.0, s.proportion_max)) +
           (s.uniformity_ok() ? "" : " class=\"bad\"") + ">";
      if (!s.uniformity_judged) h += "not judged";
      else if (std::isnan(s.corrected_uniformity_p)) h += format("%.6f", s.uniformity_p);
      else h += format("%.6f (corrected variance: %.6f)", s.uniformity_p, s.corrected_uniformity_p);
      if (!std::isnan(s.corrected_proportion))
        h += format("; corrected variance: %zu/%zu passed", s.corrected_passed, s.applicable);
      h += "</td></tr>\n";
    }
    h += "</table>\n<p>Proportion of passing sequences at alpha 0.01 within p &#177; 3 sqrt(p(1-p)/m) of the "
         "m applicable sequences; uniformity P at least 0.0001, judged from 55 applicable sequences on; the FFT "
         "test judged under its corrected variance.</p>\n";
  }
  h += "</section>\n";

  h += "<section id=\"nist-histograms\">\n<h2>p-values of each NIST test</h2>\n<div class=\"grid\">\n";
  for (const NistSummary& s : nist_pool_by_test(r.nist)) {
    if (s.applicable == 0) continue;
    h += "<figure>\n" + svg_p_value_histogram(s) + "<figcaption>" + xml_escape(s.test) + "</figcaption>\n</figure>\n";
  }
  h += "</div>\n</section>\n";
  h += "<p class=\"verdict\">" + xml_escape(stream_verdict(r)) + "</p>\n";
  h += kPageClose;
  return h;
}

double avalanche_colour_span(const AvalancheReport& r) {
  double span = 0.0;
  for (const SacMatrix* m : {&r.plaintext, &r.key, &r.aes_plaintext, &r.aes_key}) {
    span = std::max(span, m->max_deviation);
    if (m->samples > 0) span = std::max(span, 1.5 / std::sqrt(static_cast<double>(m->samples)));
  }
  return std::min(span, 0.5);
}

std::string avalanche_text(const AvalancheReport& r) {
  std::string t = format("Avalanche of %s: %u samples, complexity %u, %u-bit keys, seed %llu\n",
                         TARNIX_form_name(r.form), r.plaintext.samples, r.options.complexity, r.options.key_bits,
                         static_cast<unsigned long long>(r.options.seed));
  t += matrix_line("plaintext bits", r.plaintext);
  t += matrix_line("key bits", r.key);
  t += matrix_line("AES-128 plaintext bits", r.aes_plaintext);
  t += matrix_line("AES-128 key bits", r.aes_key);
  return t;
}

namespace {

std::string matrix_json(const SacMatrix& m) {
  std::string j = "{\"samples\": " + std::to_string(m.samples) + ", \"max_deviation\": " + json_number(m.max_deviation) +
                  ", \"chi_square\": " + json_number(m.chi_square) + ", \"chi_square_p\": " +
                  json_number(m.chi_square_p) + ", \"mean_changed\": " + json_number(m.mean_changed) +
                  ",\n      \"counts\": [";
  for (unsigned i = 0; i < kSacBits; ++i) {
    j += i ? ",\n        [" : "\n        [";
    for (unsigned k = 0; k < kSacBits; ++k) j += (k ? "," : "") + std::to_string(m.counts[i * kSacBits + k]);
    j += "]";
  }
  return j + "]}";
}

// The four matrices of an avalanche report in their order: the JSON key, the
// title in the verdict and the report, and the report's section id.
struct NamedMatrix {
  const char* key;
  const char* title;
  const char* id;
  const SacMatrix* m;
};

std::array<NamedMatrix, 4> named_matrices(const AvalancheReport& r) {
  return {{{"plaintext", "plaintext bits", "plaintext-matrix", &r.plaintext},
           {"key", "key bits", "key-matrix", &r.key},
           {"aes_plaintext", "AES-128 plaintext bits", "aes-plaintext-matrix", &r.aes_plaintext},
           {"aes_key", "AES-128 key bits", "aes-key-matrix", &r.aes_key}}};
}

}  // namespace

bool avalanche_passed(const AvalancheReport& r) {
  for (const SacMatrix* m : {&r.plaintext, &r.key, &r.aes_plaintext, &r.aes_key}) {
    if (m->chi_square_p < kAvalancheAlpha) return false;
  }
  return true;
}

std::string avalanche_json(const AvalancheReport& r) {
  const AvalancheOptions& o = r.options;
  std::string j = "{\n";
  j += std::string("  \"form\": \"") + TARNIX_form_name(r.form) + "\",\n";
  j += "  \"samples\": " + std::to_string(o.samples) + ",\n";
  j += "  \"complexity\": " + std::to_string(o.complexity) + ",\n";
  j += "  \"key_bits\": " + std::to_string(o.key_bits) + ",\n";
  j += "  \"seed\": " + std::to_string(o.seed) + ",\n";
  j += std::string("  \"passed\": ") + (avalanche_passed(r) ? "true" : "false") + ",\n";
  j += "  \"verdict\": \"" + avalanche_verdict(r) + "\",\n";
  j += "  \"matrices\": {\n";
  const std::array<NamedMatrix, 4> matrices = named_matrices(r);
  for (size_t i = 0; i < matrices.size(); ++i) {
    j += std::string("    \"") + matrices[i].key + "\": " + matrix_json(*matrices[i].m) + (i < 3 ? ",\n" : "\n");
  }
  return j + "  }\n}\n";
}

std::string avalanche_verdict(const AvalancheReport& r) {
  std::string failed;
  for (const NamedMatrix& x : named_matrices(r)) {
    if (x.m->chi_square_p < kAvalancheAlpha)
      failed += format("%s %s (chi-square p %.2g)", failed.empty() ? "" : ",", x.title, x.m->chi_square_p);
  }
  if (failed.empty()) return format("Verdict: all four matrices pass (chi-square p at least %g)", kAvalancheAlpha);
  return "Verdict: outside the acceptance range:" + failed;
}

std::string avalanche_report_html(const AvalancheReport& r) {
  std::string h = page_open(std::string("Avalanche of the ") + TARNIX_form_name(r.form) + " form");
  h += "<section id=\"avalanche-summary\">\n<h2>Summary</h2>\n";
  h += format("<p>%u samples, complexity %u, %u-bit keys, seed %llu. Each cell is the share of samples in which "
              "flipping the input bit changed the output bit; ideal is 0.5.</p>\n",
              r.plaintext.samples, r.options.complexity, r.options.key_bits,
              static_cast<unsigned long long>(r.options.seed));
  h += "<table>\n<tr><th class=\"l\">matrix</th><th>max |p-0.5|</th><th>chi-square</th><th>p</th>"
       "<th>mean bits changed</th></tr>\n";
  const std::array<NamedMatrix, 4> rows = named_matrices(r);
  for (const NamedMatrix& x : rows) {
    h += format("<tr><td class=\"l\">%s</td><td>%.4f</td><td>%.1f</td><td>%.4f</td><td>%.3f</td></tr>\n", x.title,
                x.m->max_deviation, x.m->chi_square, x.m->chi_square_p, x.m->mean_changed);
  }
  h += "</table>\n</section>\n";
  const double span = avalanche_colour_span(r);
  h += "<div class=\"grid\">\n";
  for (const NamedMatrix& x : rows) {
    h += std::string("<section id=\"") + x.id + "\">\n<h2>" + x.title + "</h2>\n" + svg_sac_heatmap(*x.m, span) +
         "</section>\n";
  }
  h += "</div>\n";
  h += "<p class=\"verdict\">" + xml_escape(avalanche_verdict(r)) + "</p>\n";
  h += kPageClose;
  return h;
}

}  // namespace analysis
