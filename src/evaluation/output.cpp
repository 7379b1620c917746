// SPDX-License-Identifier: BSD-2-Clause
#include "evaluation/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "analysis/special.h"
#include "analysis/svg.h"
#include "analysis/text_format.h"
#include "io/posix_io.h"

#ifndef SORVEX_VERSION
#define SORVEX_VERSION "unknown"
#endif

namespace evaluation {

using analysis::format;

namespace {

constexpr double kAlpha = 0.01;
constexpr double kRandomThreshold = 0.0001;

std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  return format("%.17g", v);
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      out += format("\\u%04x", static_cast<unsigned>(c));
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string label(const Summary& s) { return s.statistic.empty() ? s.test : s.test + " " + s.statistic; }

std::string categories_text(const Parameters& p, const char* separator) {
  std::string t;
  for (size_t i = 0; i < p.categories.size(); ++i) t += (i ? separator : "") + std::to_string(p.categories[i]);
  return t;
}

std::string parameters_json(const Parameters& p, const Battery& battery) {
  std::string j = "{";
  j += "\"form\": " + json_string(TARNIX_form_name(p.form));
  j += format(", \"key_bits\": %u, \"complexity\": %u, \"seed\": %llu", p.key_bits, p.complexity,
              static_cast<unsigned long long>(p.seed));
  j += ", \"preset\": " + json_string(p.preset);
  j += format(", \"sequences\": %llu, \"bits\": %llu", static_cast<unsigned long long>(p.sequences),
              static_cast<unsigned long long>(p.bits));
  j += ", \"categories\": [" + categories_text(p, ", ") + "]";
  j += std::string(", \"yardstick\": ") + (p.yardstick ? "true" : "false");
  j += ", \"battery\": " + json_string(battery.name) + format(", \"statistics_per_sequence\": %zu", battery.statistics.size());
  j += ", \"generator\": \"AES-128 counter mode keyed by SHA-256 of the seed\"}";
  return j;
}

// P(X < lo or X > hi) for X binomial(m, q), by the log of each term.
double binomial_outside(size_t m, double q, double lo, double hi) {
  double inside = 0.0;
  for (size_t k = 0; k <= m; ++k) {
    const double x = static_cast<double>(k) / static_cast<double>(m);
    if (x < lo || x > hi) continue;
    const double log_term = std::lgamma(m + 1.0) - std::lgamma(k + 1.0) - std::lgamma(m - k + 1.0) +
                            k * std::log(q) + (m - k) * std::log1p(-q);
    inside += std::exp(log_term);
  }
  return std::max(0.0, 1.0 - inside);
}

}  // namespace

const char* evaluation_version() { return SORVEX_VERSION; }

bool PartJudgement::random() const { return probability >= kRandomThreshold; }

PartJudgement judge_part(const Results& r, size_t q, const Battery& battery) {
  PartJudgement j;
  const uint64_t sequences = r.parts[q].sequences;
  std::vector<double> column(sequences);
  // Distribution of the number of statistics outside their range for random
  // data, each statistic on its own (a Poisson binomial).
  std::vector<double> dist{1.0};
  for (size_t k = 0; k < r.statistics; ++k) {
    for (uint64_t s = 0; s < sequences; ++s) column[s] = r.p_values[q][s * r.statistics + k];
    Summary sm = battery.summarise(k, column);
    if (sm.applicable > 0) {
      if (!sm.ok()) ++j.rejected;
      double flag = binomial_outside(sm.applicable, 1.0 - kAlpha, sm.proportion_min, sm.proportion_max);
      if (sm.uniformity_judged) flag = 1.0 - (1.0 - flag) * (1.0 - kRandomThreshold);
      j.expected += flag;
      std::vector<double> next(dist.size() + 1, 0.0);
      for (size_t i = 0; i < dist.size(); ++i) {
        next[i] += dist[i] * (1.0 - flag);
        next[i + 1] += dist[i] * flag;
      }
      dist.swap(next);
    }
    j.summaries.push_back(sm);
  }
  double tail = 0.0;
  for (size_t i = j.rejected; i < dist.size(); ++i) tail += dist[i];
  j.probability = std::min(1.0, tail);
  return j;
}

std::string verdict_text(const PartJudgement& j) {
  return j.random() ? "random" : "not random";
}

std::string run_identity(const Parameters& p, const Battery& battery) {
  return format("sorvex-evaluation version=%s battery=", evaluation_version()) + battery.name +
         format("/%zu form=%s key_bits=%u complexity=%u seed=%llu sequences=%llu bits=%llu preset=",
                battery.statistics.size(), TARNIX_form_name(p.form), p.key_bits, p.complexity,
                static_cast<unsigned long long>(p.seed), static_cast<unsigned long long>(p.sequences),
                static_cast<unsigned long long>(p.bits)) +
         p.preset + " categories=" + categories_text(p, ",") + (p.yardstick ? " yardstick=aes" : " yardstick=none");
}

std::string results_json(const Results& r, const Battery& battery) {
  std::string j = "{\n";
  j += "  \"evaluation\": \"NIST IR 6390/6483 data categories\",\n";
  j += "  \"version\": " + json_string(evaluation_version()) + ",\n";
  j += "  \"parameters\": " + parameters_json(r.parameters, battery) + ",\n";
  j += format("  \"seed\": %llu,\n", static_cast<unsigned long long>(r.parameters.seed));
  j += "  \"categories\": [";
  for (size_t q = 0; q < r.parts.size(); ++q) {
    const Part& part = r.parts[q];
    const PartJudgement jd = judge_part(r, q, battery);
    j += q ? ",\n" : "\n";
    j += "    {\"number\": " + std::to_string(part.category) + ", \"name\": " +
         json_string(category_info(part.category).name) + ", \"cipher\": " + json_string(cipher_name(part.cipher)) +
         format(", \"sequences\": %llu, \"sequence_bits\": %llu,\n", static_cast<unsigned long long>(part.sequences),
                static_cast<unsigned long long>(part.bits()));
    j += "     \"statistics\": [";
    for (size_t k = 0; k < jd.summaries.size(); ++k) {
      const Summary& s = jd.summaries[k];
      j += k ? ",\n" : "\n";
      j += "      {\"test\": " + json_string(s.test) + ", \"statistic\": " + json_string(s.statistic);
      j += format(", \"applicable\": %zu, \"passed\": %zu", s.applicable, s.passed);
      j += ", \"proportion\": " + json_number(s.proportion) + ", \"proportion_min\": " + json_number(s.proportion_min) +
           ", \"proportion_max\": " + json_number(s.proportion_max);
      j += ", \"uniformity_p\": " + json_number(s.uniformity_p);
      if (s.corrected) {
        j += format(", \"corrected_passed\": %zu", s.corrected_passed);
        j += ", \"corrected_proportion\": " + json_number(s.corrected_proportion) +
             ", \"corrected_uniformity_p\": " + json_number(s.corrected_uniformity_p);
      }
      j += std::string(", \"proportion_ok\": ") + (s.proportion_ok ? "true" : "false") +
           ", \"uniformity_ok\": " + (s.uniformity_ok ? "true" : "false");
      j += ", \"bins\": [";
      for (int b = 0; b < 10; ++b) j += format(b ? ", %u" : "%u", s.bins[b]);
      j += "], \"p_values\": [";
      for (uint64_t q2 = 0; q2 < part.sequences; ++q2)
        j += (q2 ? ", " : "") + json_number(r.p_values[q][q2 * r.statistics + k]);
      j += "]}";
    }
    j += jd.summaries.empty() ? "],\n" : "\n     ],\n";
    j += format("     \"rejected\": %zu, \"rejected_expected\": ", jd.rejected) + json_number(jd.expected) +
         ", \"rejected_probability\": " + json_number(jd.probability) + ", \"verdict\": " +
         json_string(verdict_text(jd)) + "}";
  }
  j += r.parts.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return j;
}

namespace {

struct TestRow {
  std::string test;
  size_t statistics = 0, outside = 0;
  double lowest_proportion = NAN, lowest_uniformity = NAN;
  size_t passed = 0, applicable = 0;  // of the lowest proportion
};

std::vector<TestRow> test_rows(const PartJudgement& j) {
  std::vector<TestRow> rows;
  for (const Summary& s : j.summaries) {
    if (rows.empty() || rows.back().test != s.test) rows.push_back({s.test});
    TestRow& row = rows.back();
    ++row.statistics;
    if (s.applicable == 0) continue;
    if (!s.ok()) ++row.outside;
    if (!(s.judged_proportion() >= row.lowest_proportion)) {
      row.lowest_proportion = s.judged_proportion();
      row.passed = s.judged_passed();
      row.applicable = s.applicable;
    }
    if (s.uniformity_judged && !(s.judged_uniformity_p() >= row.lowest_uniformity))
      row.lowest_uniformity = s.judged_uniformity_p();
  }
  return rows;
}

std::string header_text(const Results& r, const Battery& battery) {
  const Parameters& p = r.parameters;
  return format("Sorvex cipher, %s form, %u-bit keys, complexity %u; AES-128 as yardstick; seed %llu; preset %s\n",
                TARNIX_form_name(p.form), p.key_bits, p.complexity, static_cast<unsigned long long>(p.seed),
                p.preset.c_str()) +
         format("Battery: %s, %zu statistics per sequence, alpha 0.01; a part is random when random data puts at "
                "least as many statistics outside their range with probability 0.0001 or more\n",
                battery.name.c_str(), battery.statistics.size());
}

}  // namespace

std::vector<PooledTest> pool_by_test(const std::vector<Summary>& summaries) {
  std::vector<PooledTest> tests;
  for (size_t k = 0; k < summaries.size();) {
    PooledTest t{summaries[k], 1};
    for (; k + t.statistics < summaries.size() && summaries[k + t.statistics].test == t.pooled.test; ++t.statistics) {
      const Summary& next = summaries[k + t.statistics];
      t.pooled.applicable += next.applicable;
      for (int b = 0; b < 10; ++b) t.pooled.bins[b] += next.bins[b];
    }
    k += t.statistics;
    tests.push_back(t);
  }
  return tests;
}

std::string results_table(const Results& r, const Battery& battery) {
  std::string t = header_text(r, battery) + "\n";
  std::vector<PartJudgement> judged;
  for (size_t q = 0; q < r.parts.size(); ++q) judged.push_back(judge_part(r, q, battery));
  t += format("  %-34s %-7s %9s %9s  %-12s %8s %12s  %s\n", "category", "cipher", "sequences", "bits", "outside",
              "expected", "probability", "verdict");
  for (size_t q = 0; q < r.parts.size(); ++q) {
    const Part& part = r.parts[q];
    const PartJudgement& j = judged[q];
    t += format("  %u %-32s %-7s %9llu %9llu  %4zu of %-5zu %8.2f %12.6f  %s\n", part.category,
                category_info(part.category).title, cipher_name(part.cipher),
                static_cast<unsigned long long>(part.sequences), static_cast<unsigned long long>(part.bits()),
                j.rejected, r.statistics, j.expected, j.probability, verdict_text(j).c_str());
  }
  for (size_t q = 0; q < r.parts.size(); ++q) {
    const Part& part = r.parts[q];
    t += format("\n%u. %s, %s: %llu sequences of %llu bits\n", part.category, category_info(part.category).title,
                cipher_name(part.cipher), static_cast<unsigned long long>(part.sequences),
                static_cast<unsigned long long>(part.bits()));
    t += format("  %-26s %10s %22s %20s %8s\n", "test", "statistics", "lowest proportion", "lowest uniformity P",
                "outside");
    for (const TestRow& row : test_rows(judged[q])) {
      const std::string prop = row.applicable ? format("%.4f (%zu/%zu)", row.lowest_proportion, row.passed, row.applicable)
                                              : std::string("not applicable");
      const std::string uni = std::isnan(row.lowest_uniformity) ? std::string("not judged")
                                                                : format("%.6f", row.lowest_uniformity);
      t += format("  %-26s %10zu %22s %20s %8zu\n", row.test.c_str(), row.statistics, prop.c_str(), uni.c_str(),
                  row.outside);
    }
  }
  return t;
}

std::string results_report_html(const Results& r, const Battery& battery) {
  using analysis::xml_escape;
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>Sorvex cipher evaluation</title>\n"
      "<style>body{font-family:sans-serif;margin:24px;color:#222;max-width:1180px}h1{font-size:20px}"
      "h2{font-size:16px;margin-top:28px}table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:3px 8px;"
      "text-align:right}th{background:#eee}td.l,th.l{text-align:left}.bad{color:#b00020;font-weight:bold}"
      ".grid{display:flex;flex-wrap:wrap;gap:12px}.grid figure{margin:0}figcaption{font-size:12px}</style>\n"
      "</head>\n<body>\n<h1>Sorvex cipher evaluation</h1>\n";
  h += "<p>" + xml_escape(header_text(r, battery)) + "</p>\n";
  std::vector<PartJudgement> judged;
  for (size_t q = 0; q < r.parts.size(); ++q) judged.push_back(judge_part(r, q, battery));
  h += "<section id=\"summary\">\n<h2>Categories</h2>\n<table>\n<tr><th class=\"l\">category</th><th class=\"l\">cipher"
       "</th><th>sequences</th><th>bits</th><th>outside</th><th>expected</th><th>probability</th><th class=\"l\">"
       "verdict</th></tr>\n";
  for (size_t q = 0; q < r.parts.size(); ++q) {
    const Part& part = r.parts[q];
    const PartJudgement& j = judged[q];
    h += format("<tr><td class=\"l\"><a href=\"#part-%u-%s\">%u. ", part.category, cipher_name(part.cipher),
                part.category) +
         xml_escape(category_info(part.category).title) + "</a></td><td class=\"l\">" + cipher_name(part.cipher) +
         format("</td><td>%llu</td><td>%llu</td><td>%zu of %zu</td><td>%.2f</td><td>%.6f</td>",
                static_cast<unsigned long long>(part.sequences), static_cast<unsigned long long>(part.bits()),
                j.rejected, r.statistics, j.expected, j.probability) +
         "<td class=\"l" + (j.random() ? "" : " bad") + "\">" + verdict_text(j) + "</td></tr>\n";
  }
  h += "</table>\n</section>\n";
  for (size_t q = 0; q < r.parts.size(); ++q) {
    const Part& part = r.parts[q];
    const PartJudgement& j = judged[q];
    h += format("<section id=\"part-%u-%s\">\n<h2>%u. ", part.category, cipher_name(part.cipher), part.category) +
         xml_escape(category_info(part.category).title) + ", " + cipher_name(part.cipher) +
         format(": %llu sequences of %llu bits</h2>\n", static_cast<unsigned long long>(part.sequences),
                static_cast<unsigned long long>(part.bits()));
    h += "<table>\n<tr><th class=\"l\">statistic</th><th>passed</th><th>proportion</th><th>range</th>"
         "<th>uniformity P</th></tr>\n";
    for (const Summary& s : j.summaries) {
      h += "<tr><td class=\"l\">" + xml_escape(label(s)) + (s.corrected ? " (under the corrected variance)" : "") +
           "</td>";
      if (s.applicable == 0) {
        h += "<td colspan=\"4\" class=\"l\">not applicable</td></tr>\n";
        continue;
      }
      h += format("<td>%zu/%zu</td><td%s>%.4f</td><td>%.4f to %.4f</td>", s.judged_passed(), s.applicable,
                  s.proportion_ok ? "" : " class=\"bad\"", s.judged_proportion(), s.proportion_min,
                  std::fmin(1.0, s.proportion_max));
      h += s.uniformity_judged ? format("<td%s>%.6f</td></tr>\n", s.uniformity_ok ? "" : " class=\"bad\"",
                                        s.judged_uniformity_p())
                               : std::string("<td>not judged</td></tr>\n");
    }
    h += "</table>\n<div class=\"grid\">\n";
    // One histogram per test: the bins of its statistics added up.
    for (const PooledTest& t : pool_by_test(j.summaries)) {
      if (t.pooled.applicable > 0)
        h += "<figure>\n" + battery.histogram_svg(t.pooled) + "<figcaption>" + xml_escape(t.pooled.test) +
             (t.statistics > 1 ? format(" (%zu statistics)", t.statistics) : std::string()) +
             "</figcaption>\n</figure>\n";
    }
    h += "</div>\n</section>\n";
  }
  return h + "</body>\n</html>\n";
}

// ---- shards

std::string shard_json(const Results& r, const Battery& battery, unsigned shard, unsigned shards) {
  std::string j = "{\n  \"evaluation_shard\": " + json_string(run_identity(r.parameters, battery)) + ",\n";
  j += "  \"version\": " + json_string(evaluation_version()) + ",\n";
  j += "  \"parameters\": " + parameters_json(r.parameters, battery) + ",\n";
  j += format("  \"shard\": %u, \"shards\": %u,\n  \"sequences\": [", shard, shards);
  bool first = true;
  for (size_t q = 0; q < r.parts.size(); ++q) {
    for (uint64_t s = 0; s < r.parts[q].sequences; ++s) {
      if (!r.have[q][s]) continue;
      j += first ? "\n" : ",\n";
      first = false;
      j += format("    {\"category\": %u, \"cipher\": \"%s\", \"sequence\": %llu, \"p_values\": [", r.parts[q].category,
                  cipher_name(r.parts[q].cipher), static_cast<unsigned long long>(s));
      for (size_t k = 0; k < r.statistics; ++k) j += (k ? ", " : "") + json_number(r.p_values[q][s * r.statistics + k]);
      j += "]}";
    }
  }
  j += first ? "]\n}\n" : "\n  ]\n}\n";
  return j;
}

namespace {

// A small JSON reader, enough for the files written above: numbers keep
// their text so that integers are read exactly.
struct JValue {
  enum Type { Null, Bool, Number, String, Array, Object } type = Null;
  bool boolean = false;
  std::string text;  // number or string
  std::vector<JValue> items;
  std::vector<std::pair<std::string, JValue>> members;
  const JValue* get(const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return &m.second;
    return nullptr;
  }
};

class JReader {
 public:
  explicit JReader(const std::string& s) : s_(s) {}
  bool document(JValue* v) {
    if (!value(v, 0)) return false;
    space();
    return i_ == s_.size();
  }

 private:
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  bool literal(const char* word) {
    const size_t n = std::strlen(word);
    if (s_.compare(i_, n, word) != 0) return false;
    i_ += n;
    return true;
  }
  bool string(std::string* out) {
    if (i_ >= s_.size() || s_[i_] != '"') return false;
    ++i_;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c == '\\') {
        if (i_ >= s_.size()) return false;
        c = s_[i_++];
        if (c == 'u') {
          if (i_ + 4 > s_.size()) return false;
          c = static_cast<char>(std::strtol(s_.substr(i_, 4).c_str(), nullptr, 16));
          i_ += 4;
        } else if (c == 'n') {
          c = '\n';
        }
      }
      *out += c;
    }
    if (i_ >= s_.size()) return false;
    ++i_;
    return true;
  }
  // From the opening bracket to `close`: the comma-separated members or
  // items, each read by `one`.
  template <typename One>
  bool members(char close, const One& one) {
    ++i_;
    space();
    if (i_ < s_.size() && s_[i_] == close) return ++i_, true;
    for (;;) {
      if (!one()) return false;
      space();
      if (i_ >= s_.size()) return false;
      if (s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (s_[i_] == close) return ++i_, true;
      return false;
    }
  }
  bool value(JValue* v, int depth) {
    if (depth > 16) return false;
    space();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{') {
      v->type = JValue::Object;
      return members('}', [&] {
        space();
        std::pair<std::string, JValue> m;
        if (!string(&m.first)) return false;
        space();
        if (i_ >= s_.size() || s_[i_++] != ':') return false;
        if (!value(&m.second, depth + 1)) return false;
        v->members.push_back(std::move(m));
        return true;
      });
    }
    if (c == '[') {
      v->type = JValue::Array;
      return members(']', [&] {
        JValue item;
        if (!value(&item, depth + 1)) return false;
        v->items.push_back(std::move(item));
        return true;
      });
    }
    if (c == '"') {
      v->type = JValue::String;
      return string(&v->text);
    }
    if (literal("null")) return v->type = JValue::Null, true;
    if (literal("true")) return v->type = JValue::Bool, v->boolean = true, true;
    if (literal("false")) return v->type = JValue::Bool, v->boolean = false, true;
    const size_t start = i_;
    while (i_ < s_.size() && std::strchr("+-0123456789.eE", s_[i_])) ++i_;
    if (i_ == start) return false;
    v->type = JValue::Number;
    v->text = s_.substr(start, i_ - start);
    return true;
  }
  const std::string& s_;
  size_t i_ = 0;
};

bool unsigned_of(const JValue* v, uint64_t* out) {
  if (!v || v->type != JValue::Number || v->text.empty() || v->text[0] == '-') return false;
  char* end = nullptr;
  errno = 0;
  *out = std::strtoull(v->text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool parameters_of(const JValue* v, Parameters* p) {
  if (!v || v->type != JValue::Object) return false;
  const JValue* form = v->get("form");
  const JValue* preset = v->get("preset");
  const JValue* cats = v->get("categories");
  const JValue* yard = v->get("yardstick");
  uint64_t key_bits, complexity;
  if (!form || form->type != JValue::String || !TARNIX_form_from_name(form->text.c_str(), &p->form)) return false;
  if (!unsigned_of(v->get("key_bits"), &key_bits) || !unsigned_of(v->get("complexity"), &complexity) ||
      !unsigned_of(v->get("seed"), &p->seed) || !unsigned_of(v->get("sequences"), &p->sequences) ||
      !unsigned_of(v->get("bits"), &p->bits) || !preset || preset->type != JValue::String || !cats ||
      cats->type != JValue::Array || !yard || yard->type != JValue::Bool)
    return false;
  p->key_bits = static_cast<uint32_t>(key_bits);
  p->complexity = static_cast<uint32_t>(complexity);
  p->preset = preset->text;
  p->yardstick = yard->boolean;
  p->categories.clear();
  for (const JValue& c : cats->items) {
    uint64_t n;
    if (!unsigned_of(&c, &n) || n < 1 || n > kCategoryCount) return false;
    p->categories.push_back(static_cast<unsigned>(n));
  }
  return true;
}

}  // namespace

namespace {

// A shard file's document, its run's parameters and its identity, checked
// against this version and battery.
bool read_shard(const std::string& text, const std::string& name, const Battery& battery, JValue* doc,
                Parameters* p, std::string* identity, std::string* reason) {
  if (!JReader(text).document(doc) || doc->type != JValue::Object) {
    *reason = name + ": not a JSON document";
    return false;
  }
  const JValue* id = doc->get("evaluation_shard");
  if (!id || id->type != JValue::String) {
    *reason = name + ": not an evaluation shard (written with --shard I/N --json FILE)";
    return false;
  }
  if (!parameters_of(doc->get("parameters"), p)) {
    *reason = name + ": its parameters cannot be read";
    return false;
  }
  std::string why;
  if (!parameters_valid(*p, &why)) {
    *reason = name + ": " + why;
    return false;
  }
  if (run_identity(*p, battery) != id->text) {
    *reason = name + ": made by another version or battery (" + id->text + ")";
    return false;
  }
  *identity = id->text;
  return true;
}

// One sequence's record of a shard into `results`: a sequence of the run,
// given once.
bool add_sequence(const JValue& item, const std::string& name, Results* results, std::string* reason) {
  uint64_t category, sequence;
  const JValue* cipher = item.get("cipher");
  const JValue* pv = item.get("p_values");
  if (!unsigned_of(item.get("category"), &category) || !unsigned_of(item.get("sequence"), &sequence) || !cipher ||
      cipher->type != JValue::String || !pv || pv->type != JValue::Array || pv->items.size() != results->statistics) {
    *reason = name + ": a damaged sequence record";
    return false;
  }
  size_t q = results->parts.size();
  for (size_t k = 0; k < results->parts.size(); ++k)
    if (results->parts[k].category == category && cipher->text == cipher_name(results->parts[k].cipher)) q = k;
  auto which = [&] {
    return name + format(": sequence %llu of category %llu ", static_cast<unsigned long long>(sequence),
                         static_cast<unsigned long long>(category)) + cipher->text;
  };
  if (q == results->parts.size() || sequence >= results->parts[q].sequences) {
    *reason = which() + " is not part of the run";
    return false;
  }
  if (results->have[q][sequence]) {
    *reason = which() + " is given twice";
    return false;
  }
  for (size_t k = 0; k < results->statistics; ++k) {
    const JValue& v = pv->items[k];
    double x = NAN;
    if (v.type == JValue::Number) x = std::strtod(v.text.c_str(), nullptr);
    else if (v.type != JValue::Null) {
      *reason = name + ": a p-value that is not a number";
      return false;
    }
    results->p_values[q][sequence * results->statistics + k] = x;
  }
  results->have[q][sequence] = true;
  return true;
}

// Every sequence of the run is in.
bool complete(const Results& results, std::string* reason) {
  for (size_t q = 0; q < results.parts.size(); ++q) {
    for (uint64_t s = 0; s < results.parts[q].sequences; ++s) {
      if (!results.have[q][s]) {
        *reason = format("sequence %llu of category %u %s is in none of the files", static_cast<unsigned long long>(s),
                         results.parts[q].category, cipher_name(results.parts[q].cipher));
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool merge_shards(const std::vector<std::string>& texts, const std::vector<std::string>& names, const Battery& battery,
                  Results* results, std::string* reason) {
  std::string first_identity;
  for (size_t f = 0; f < texts.size(); ++f) {
    const std::string& name = names[f];
    JValue doc;
    Parameters p;
    std::string identity;
    if (!read_shard(texts[f], name, battery, &doc, &p, &identity, reason)) return false;
    if (f == 0) {
      first_identity = identity;
      results->reset(p, battery.statistics.size());
    } else if (identity != first_identity) {
      *reason = name + ": of another run than " + names[0] + " (" + identity + " against " + first_identity + ")";
      return false;
    }
    const JValue* seqs = doc.get("sequences");
    if (!seqs || seqs->type != JValue::Array) {
      *reason = name + ": no list of sequences";
      return false;
    }
    for (const JValue& item : seqs->items)
      if (!add_sequence(item, name, results, reason)) return false;
  }
  if (texts.empty()) {
    *reason = "no shard files";
    return false;
  }
  return complete(*results, reason);
}

bool results_from_json(const std::string& text, const Battery& battery, Results* results, std::string* reason) {
  JValue doc;
  if (!JReader(text).document(&doc) || doc.type != JValue::Object) {
    *reason = "not a JSON document";
    return false;
  }
  const JValue* parameters = doc.get("parameters");
  const JValue* categories = doc.get("categories");
  if (!doc.get("evaluation") || !parameters || !categories || categories->type != JValue::Array) {
    *reason = "not the results of an evaluation (written with --json FILE)";
    return false;
  }
  Parameters p;
  std::string why;
  if (!parameters_of(parameters, &p) || !parameters_valid(p, &why)) {
    *reason = "its parameters cannot be read" + (why.empty() ? std::string() : ": " + why);
    return false;
  }
  const JValue* name = parameters->get("battery");
  uint64_t count = 0;
  if (!name || name->type != JValue::String || name->text != battery.name ||
      !unsigned_of(parameters->get("statistics_per_sequence"), &count) || count != battery.statistics.size()) {
    *reason = "made with another battery than " + battery.name + format(" of %zu statistics", battery.statistics.size());
    return false;
  }
  results->reset(p, battery.statistics.size());
  for (const JValue& c : categories->items) {
    uint64_t number = 0;
    const JValue* cipher = c.get("cipher");
    const JValue* stats = c.get("statistics");
    size_t q = results->parts.size();
    if (unsigned_of(c.get("number"), &number) && cipher && cipher->type == JValue::String) {
      for (size_t k = 0; k < results->parts.size(); ++k)
        if (results->parts[k].category == number && cipher->text == cipher_name(results->parts[k].cipher)) q = k;
    }
    if (q == results->parts.size() || !stats || stats->type != JValue::Array ||
        stats->items.size() != results->statistics) {
      *reason = "a damaged or foreign category record";
      return false;
    }
    const uint64_t sequences = results->parts[q].sequences;
    for (size_t k = 0; k < results->statistics; ++k) {
      const JValue* pv = stats->items[k].get("p_values");
      if (!pv || pv->type != JValue::Array || pv->items.size() != sequences) {
        *reason = format("category %u %s: a statistic without its %llu p-values", results->parts[q].category,
                         cipher_name(results->parts[q].cipher), static_cast<unsigned long long>(sequences));
        return false;
      }
      for (uint64_t s = 0; s < sequences; ++s) {
        const JValue& v = pv->items[s];
        if (v.type != JValue::Number && v.type != JValue::Null) {
          *reason = "a p-value that is not a number";
          return false;
        }
        results->p_values[q][s * results->statistics + k] = v.type == JValue::Number ? std::strtod(v.text.c_str(), nullptr) : NAN;
      }
    }
    results->have[q].assign(sequences, true);
  }
  for (size_t q = 0; q < results->parts.size(); ++q) {
    if (results->parts[q].sequences > 0 && !results->have[q][0]) {
      *reason = format("category %u %s is missing", results->parts[q].category, cipher_name(results->parts[q].cipher));
      return false;
    }
  }
  return true;
}

// ---- journal

namespace {

uint32_t crc32(const char* data, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= static_cast<uint8_t>(data[i]);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A record line without its line end: "R part sequence p... crc".
bool parse_record(const std::string& line, const Results& r, size_t* part, uint64_t* sequence,
                  std::vector<double>* p) {
  const size_t last = line.rfind(' ');
  if (line.size() < 2 || line[0] != 'R' || last == std::string::npos || line.size() - last != 9) return false;
  char* end = nullptr;
  const unsigned long crc = std::strtoul(line.c_str() + last + 1, &end, 16);
  if (*end != '\0' || crc != crc32(line.data(), last)) return false;
  const char* s = line.c_str() + 1;
  const unsigned long long q = std::strtoull(s, &end, 10);
  if (end == s || q >= r.parts.size()) return false;
  s = end;
  const unsigned long long seq = std::strtoull(s, &end, 10);
  if (end == s || seq >= r.parts[q].sequences) return false;
  s = end;
  p->assign(r.statistics, NAN);
  for (size_t k = 0; k < r.statistics; ++k) {
    while (*s == ' ') ++s;
    if (std::strncmp(s, "nan", 3) == 0) {
      s += 3;
      continue;
    }
    (*p)[k] = std::strtod(s, &end);
    if (end == s) return false;
    s = end;
  }
  if (s != line.c_str() + last) return false;
  *part = static_cast<size_t>(q);
  *sequence = seq;
  return true;
}

}  // namespace

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

bool Journal::open(const std::string& path, const std::string& identity, Results* r, uint64_t* resumed, bool* cut,
                   std::string* reason) {
  *resumed = 0;
  *cut = false;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    *reason = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = path + ": not a regular file";
    return false;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  int error = 0;
  if (io::read_full(fd_, reinterpret_cast<uint8_t*>(&text[0]), text.size(), &error) !=
      static_cast<long long>(text.size())) {
    *reason = path + ": cannot be read";
    return false;
  }
  const std::string header = "sorvex-evaluation-journal 1 " + identity + "\n";
  size_t keep = 0;
  if (text.size() < header.size() && header.compare(0, text.size(), text) == 0) {
    // Empty, or a header torn by a crash: start again.
    keep = 0;
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0 ||
        !io::write_all(fd_, reinterpret_cast<const uint8_t*>(header.data()), header.size(), &error) ||
        ::fsync(fd_) != 0) {
      *reason = path + ": cannot be written";
      return false;
    }
    return true;
  }
  if (text.compare(0, header.size(), header) != 0) {
    *reason = path + ": the journal of another run (parameters, seed, version or shard differ)";
    return false;
  }
  keep = header.size();
  std::vector<double> p;
  size_t line_no = 1;
  while (keep < text.size()) {
    ++line_no;
    const size_t nl = text.find('\n', keep);
    const bool last = nl == std::string::npos || nl + 1 == text.size();
    size_t part = 0;
    uint64_t seq = 0;
    const bool ok = nl != std::string::npos && parse_record(text.substr(keep, nl - keep), *r, &part, &seq, &p) &&
                    !r->have[part][seq];
    if (!ok) {
      if (!last) {
        *reason = path + format(": record %zu is damaged; the journal cannot be trusted", line_no - 1);
        return false;
      }
      // A torn last record: cut off and redone.
      if (::ftruncate(fd_, static_cast<off_t>(keep)) != 0 || ::fsync(fd_) != 0) {
        *reason = path + ": cannot be cut: " + std::strerror(errno);
        return false;
      }
      *cut = true;
      break;
    }
    std::copy(p.begin(), p.end(), r->p_values[part].begin() + static_cast<std::ptrdiff_t>(seq * r->statistics));
    r->have[part][seq] = true;
    ++*resumed;
    keep = nl + 1;
  }
  if (::lseek(fd_, static_cast<off_t>(keep), SEEK_SET) < 0) {
    *reason = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool Journal::append(size_t part, uint64_t sequence, const double* p, size_t count) {
  std::string line = format("R %zu %llu", part, static_cast<unsigned long long>(sequence));
  for (size_t k = 0; k < count; ++k) line += std::isnan(p[k]) ? std::string(" nan") : format(" %.17g", p[k]);
  line += format(" %08x\n", crc32(line.data(), line.size()));
  int error = 0;
  return io::write_all(fd_, reinterpret_cast<const uint8_t*>(line.data()), line.size(), &error) && ::fdatasync(fd_) == 0;
}

}  // namespace evaluation
