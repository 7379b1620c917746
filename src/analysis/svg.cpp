// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/svg.h"
#include "analysis/text_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace analysis {

namespace {

std::string svg_open(int width, int height) {
  return format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
      "font-family=\"sans-serif\" font-size=\"11\">\n<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" "
      "fill=\"#ffffff\"/>\n",
      width, height, width, height, width, height);
}

// A whole number with commas between the groups of three digits.
std::string grouped(double value) {
  const long long v = std::llround(value);
  std::string digits = std::to_string(v < 0 ? -v : v);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return (v < 0 ? "-" : "") + digits;
}

// An axis value as text: whole numbers grouped, others with up to four decimals.
std::string tick_text(double value) {
  if (std::fabs(value - std::round(value)) < 1e-9) return grouped(value);
  std::string s = format("%.4f", value);
  while (s.back() == '0') s.pop_back();
  return s;
}

struct BarChart {
  std::vector<double> values;
  double expected = 0.0;
  double sigma = 0.0;    // > 0: a band of expected ± 2 sigma
  bool may_cut = false;  // the count axis may start above zero
  const char* x_label = "";
  const char* y_label = "";
  std::vector<std::pair<double, std::string>> x_ticks;  // share of the plot's width, label
};

// The legend above a bar chart's plot: the expected line, the band when the
// chart has one, and where a cut axis starts (`cut_at`, null when not cut).
std::string bar_chart_legend(const BarChart& c, int left, int plot_w, const double* cut_at) {
  const int ly = 16;
  std::string s = format("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#e45756\" stroke-width=\"1.5\"/>\n",
                         left, ly - 4, left + 18, ly - 4);
  s += format("<text x=\"%d\" y=\"%d\">expected</text>\n", left + 22, ly);
  if (c.sigma > 0) {
    s += format("<rect x=\"%d\" y=\"%d\" width=\"18\" height=\"9\" fill=\"#e45756\" fill-opacity=\"0.18\"/>\n",
                left + 84, ly - 8);
    s += format("<text x=\"%d\" y=\"%d\">expected \xC2\xB1 2 standard deviations</text>\n", left + 106, ly);
  }
  if (cut_at != nullptr) {
    s += format("<text x=\"%d\" y=\"%d\" text-anchor=\"end\" fill=\"#444444\">axis cut: starts at %s</text>\n",
                left + plot_w, ly, tick_text(*cut_at).c_str());
  }
  return s;
}

// Vertical bars on a count axis with round ticks, a line at the expected
// count (named in the legend above the plot, not on the bars) and, when the
// chart has one, the band of two standard deviations.
std::string bar_chart(const BarChart& c) {
  const int w = 560, h = 270, left = 70, right = 14, top_margin = 30, bottom = 44;
  const int plot_w = w - left - right, plot_h = h - top_margin - bottom;
  const int count = static_cast<int>(c.values.size());
  double largest = c.expected + 3 * c.sigma, smallest = c.expected - 3 * c.sigma;
  for (double v : c.values) {
    largest = std::max(largest, v);
    smallest = std::min(smallest, v);
  }
  if (largest <= 0) largest = 1;
  // An axis from zero squeezes the scatter of large counts into a sliver:
  // then it starts below the smallest count instead, and says so.
  std::vector<double> ticks = axis_ticks(0.0, largest, 5, true);
  bool cut = false;
  if (c.may_cut && smallest > 0 && largest - smallest < 0.25 * largest) {
    const std::vector<double> close = axis_ticks(smallest - 0.15 * (largest - smallest), largest, 5, true);
    if (close.front() > 0) {
      ticks = close;
      cut = true;
    }
  }
  const double low = ticks.front(), top = ticks.back();
  const auto y_of = [&](double v) { return top_margin + plot_h - (v - low) / (top - low) * plot_h; };
  const int base = top_margin + plot_h;
  std::string s = svg_open(w, h);
  for (size_t k = 1; k < ticks.size(); ++k) {
    const double y = y_of(ticks[k]);
    s += format("<line x1=\"%d\" y1=\"%.2f\" x2=\"%d\" y2=\"%.2f\" stroke=\"#dddddd\"/>\n", left, y, left + plot_w, y);
  }
  const double bar_w = static_cast<double>(plot_w) / count;
  for (int i = 0; i < count; ++i) {
    const double bh = std::max(0.0, std::min(top, c.values[i]) - low) / (top - low) * plot_h;
    s += format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#4c78a8\"/>\n", left + i * bar_w,
                base - bh, std::max(bar_w - (count > 64 ? 0.3 : 2.0), 0.5), bh);
  }
  if (c.sigma > 0) {
    const double y1 = y_of(std::min(top, c.expected + 2 * c.sigma)), y2 = y_of(std::max(low, c.expected - 2 * c.sigma));
    s += format("<rect x=\"%d\" y=\"%.2f\" width=\"%d\" height=\"%.2f\" fill=\"#e45756\" fill-opacity=\"0.18\"/>\n",
                left, y1, plot_w, y2 - y1);
  }
  const double ey = y_of(c.expected);
  s += format("<line x1=\"%d\" y1=\"%.2f\" x2=\"%d\" y2=\"%.2f\" stroke=\"#e45756\" stroke-width=\"1.5\"/>\n", left, ey,
              left + plot_w, ey);

  // Axes, the count axis with its ticks and label.
  s += format("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#000000\"/>\n", left, top_margin, left, base);
  s += format("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#000000\"/>\n", left, base, left + plot_w, base);
  for (double v : ticks) {
    const double y = y_of(v);
    s += format("<line x1=\"%d\" y1=\"%.2f\" x2=\"%d\" y2=\"%.2f\" stroke=\"#000000\"/>\n", left - 4, y, left, y);
    s += format("<text x=\"%d\" y=\"%.2f\" text-anchor=\"end\">%s</text>\n", left - 6, y + 4, tick_text(v).c_str());
  }
  if (cut) {
    // The break: a gap in the axis between two slanted strokes, just above its foot.
    const int y = base - 10;
    s += format("<rect x=\"%d\" y=\"%d\" width=\"9\" height=\"5\" fill=\"#ffffff\"/>\n", left - 4, y - 2);
    s += format("<path d=\"M%d %dl10 -5M%d %dl10 -5\" stroke=\"#000000\" fill=\"none\"/>\n", left - 5, y + 2, left - 5,
                y + 7);
  }
  s += format("<text x=\"16\" y=\"%d\" text-anchor=\"middle\" transform=\"rotate(-90 16 %d)\">%s</text>\n",
              top_margin + plot_h / 2, top_margin + plot_h / 2, c.y_label);
  for (const auto& [at, label] : c.x_ticks) {
    const double x = left + at * plot_w;
    s += format("<line x1=\"%.2f\" y1=\"%d\" x2=\"%.2f\" y2=\"%d\" stroke=\"#000000\"/>\n", x, base, x, base + 4);
    s += format("<text x=\"%.2f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x, base + 15, label.c_str());
  }
  s += format("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", left + plot_w / 2, h - 8, c.x_label);

  s += bar_chart_legend(c, left, plot_w, cut ? &low : nullptr);
  s += "</svg>\n";
  return s;
}

// Diverging scale: blue below 0.5, white at 0.5, red above; t in [-1, 1].
std::string colour(double t) {
  t = std::max(-1.0, std::min(1.0, t));
  int r, g, b;
  if (t < 0) {
    r = static_cast<int>(255 + t * (255 - 33));
    g = static_cast<int>(255 + t * (255 - 102));
    b = static_cast<int>(255 + t * (255 - 172));
  } else {
    r = static_cast<int>(255 - t * (255 - 178));
    g = static_cast<int>(255 - t * 255);
    b = static_cast<int>(255 - t * (255 - 43));
  }
  return format("#%02x%02x%02x", r, g, b);
}

}  // namespace

std::vector<double> axis_ticks(double low, double high, int count, bool whole) {
  if (!(high > low)) high = low + 1.0;
  const double raw = (high - low) / std::max(1, count);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double r = raw / magnitude;
  double step = (r <= 1.0 ? 1.0 : r <= 2.0 ? 2.0 : r <= 5.0 ? 5.0 : 10.0) * magnitude;
  if (whole) step = std::max(step, 1.0);
  const long long first = static_cast<long long>(std::floor(low / step + 1e-9));
  const long long last = std::max(first + 1, static_cast<long long>(std::ceil(high / step - 1e-9)));
  std::vector<double> ticks;
  for (long long k = first; k <= last; ++k) ticks.push_back(static_cast<double>(k) * step);
  return ticks;
}

std::string xml_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string svg_byte_histogram(const ByteStatistics& stats) {
  BarChart c;
  for (int i = 0; i < 256; ++i) c.values.push_back(static_cast<double>(stats.counts[i]));
  // Counts of random data scatter by sqrt(n p (1 - p)) around n / 256.
  c.expected = static_cast<double>(stats.bytes) / 256.0;
  c.sigma = std::sqrt(c.expected * 255.0 / 256.0);
  c.may_cut = true;
  c.x_label = "byte value";
  c.y_label = "count (bytes)";
  for (int v : {0, 32, 64, 96, 128, 160, 192, 224, 255}) c.x_ticks.emplace_back((v + 0.5) / 256.0, std::to_string(v));
  return bar_chart(c);
}

std::string svg_p_value_histogram(const NistSummary& summary) {
  BarChart c;
  for (int i = 0; i < 10; ++i) c.values.push_back(summary.bins[i]);
  c.expected = static_cast<double>(summary.applicable) / 10.0;
  c.x_label = "p-value";
  c.y_label = "count (p-values)";
  for (int k = 0; k <= 10; ++k) c.x_ticks.emplace_back(k / 10.0, k == 0 ? "0" : k == 10 ? "1" : format("0.%d", k));
  return bar_chart(c);
}

std::string svg_sac_heatmap(const SacMatrix& m, double span) {
  const int cell = 3, left = 62, top = 14, size = static_cast<int>(kSacBits) * cell;
  const int scale_x = left + size + 20, w = scale_x + 16 + 62, h = top + size + 48;
  std::string s = svg_open(w, h);
  if (span <= 0.0) span = 0.5;
  // The cells are quantised to the scale's steps and drawn as paths of one
  // colour each, at most kCellsPerPath squares to a path (Qt's SVG reader,
  // which the analysis window uses, cuts longer paths short).
  constexpr int kSteps = 64;
  constexpr unsigned kCellsPerPath = 1000;
  std::vector<std::vector<std::string>> paths(kSteps);
  for (unsigned i = 0; i < kSacBits; ++i) {
    for (unsigned j = 0; j < kSacBits; ++j) {
      const double t = std::max(-1.0, std::min(1.0, (m.probability(i, j) - 0.5) / span));
      const int step = std::min(kSteps - 1, static_cast<int>((1.0 - t) / 2.0 * kSteps));
      std::vector<std::string>& p = paths[step];
      if (p.empty() || p.back().size() >= kCellsPerPath * 20) p.emplace_back();
      p.back() += format("M%u %uh%dv%dh-%dz", left + j * cell, top + i * cell, cell, cell, cell);
    }
  }
  for (int k = 0; k < kSteps; ++k) {
    for (const std::string& d : paths[k])
      s += "<path fill=\"" + colour(1.0 - 2.0 * (k + 0.5) / kSteps) + "\" d=\"" + d + "\"/>\n";
  }
  s += format("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#000000\"/>\n", left, top,
              size, size);
  // Ticks at the bits 0, 32, 64, 96 and 127, at the middle of their cells.
  for (unsigned bit : {0u, 32u, 64u, 96u, kSacBits - 1}) {
    const double at = (bit + 0.5) * cell;
    s += format("<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#000000\"/>\n", left + at, top + size,
                left + at, top + size + 4);
    s += format("<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%u</text>\n", left + at, top + size + 15, bit);
    s += format("<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#000000\"/>\n", left - 4, top + at, left,
                top + at);
    s += format("<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%u</text>\n", left - 6, top + at + 4, bit);
  }
  s += format("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">output bit (0 to 127)</text>\n", left + size / 2,
              top + size + 32);
  s += format("<text x=\"24\" y=\"%d\" text-anchor=\"middle\" transform=\"rotate(-90 24 %d)\">flipped input bit "
              "(0 to 127)</text>\n",
              top + size / 2, top + size / 2);
  // Colour scale: 0.5 + span at the top, 0.5 - span at the bottom.
  for (int k = 0; k < kSteps; ++k) {
    const double t = 1.0 - 2.0 * (k + 0.5) / kSteps;
    s += format("<rect x=\"%d\" y=\"%.2f\" width=\"16\" height=\"%.2f\" fill=\"%s\"/>\n", scale_x,
                top + k * static_cast<double>(size) / kSteps, static_cast<double>(size) / kSteps + 0.3,
                colour(t).c_str());
  }
  s += format("<rect x=\"%d\" y=\"%d\" width=\"16\" height=\"%d\" fill=\"none\" stroke=\"#000000\"/>\n", scale_x, top,
              size);
  for (int k = 0; k <= 4; ++k) {
    const double y = top + size * k / 4.0;
    s += format("<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#000000\"/>\n", scale_x + 16, y,
                scale_x + 20, y);
    s += format("<text x=\"%d\" y=\"%.1f\">%s</text>\n", scale_x + 22, y + 4,
                k == 2 ? "0.5" : format("%.4f", 0.5 + span * (2 - k) / 2.0).c_str());
  }
  s += format("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">p(change)</text>\n", scale_x + 24, top + size + 32);
  s += "</svg>\n";
  return s;
}

}  // namespace analysis
