// SPDX-License-Identifier: BSD-2-Clause
#include "evaluation/options.h"

#include <algorithm>
#include <cstdint>

#include "common/threads.h"

namespace evaluation {

const char kEvaluateHelp[] =
    "Usage: sorvex-cli evaluate [--form cascade|var|cbc] [--key-bits B] [--complexity C]\n"
    "                           [--seed S] [--preset quick|default] [--sequences N] [--bits N]\n"
    "                           [--categories LIST] [--threads N] [--estimate] [-q|--quiet]\n"
    "                           [--json FILE] [--report FILE.html] [--journal FILE]\n"
    "                           [--shard I/N] [--stream CATEGORY [--cipher sorvex|aes]]\n"
    "       sorvex-cli evaluate merge FILE... [--json FILE] [--report FILE.html]\n"
    "\n"
    "The statistical evaluation of a form of the cipher as NIST judged the AES\n"
    "candidates: binary sequences derived in nine data categories under many keys\n"
    "and plaintexts, the SP 800-22 battery on each, and per category and test the\n"
    "proportion passing and the uniformity of the p-values, with AES-128 under the\n"
    "same rules as a yardstick. Categories (sequences x 128-bit blocks):\n"
    "  1 key-avalanche (384 x 8192)       2 plaintext-avalanche (384 x 8192)\n"
    "  3 plaintext-ciphertext-correlation (128 x 8192)\n"
    "  4 cbc-mode (300 x 8192)            5 random-plaintext-keys (128 x 8128)\n"
    "  6 low-density-plaintext (128 x 8257)  7 low-density-keys (128 x 8257)\n"
    "  8 high-density-plaintext (128 x 8257) 9 high-density-keys (128 x 8257)\n"
    "\n"
    "  --form F            cascade (default), var or cbc (E is the keyed chained\n"
    "                      stream from block 0)\n"
    "  --key-bits B        Sorvex key length, 128 (default) to 1024, a multiple of 8\n"
    "  --complexity C      key schedule complexity, 256 (default) to 65535\n"
    "  --seed S            seed of every key and plaintext (default 1)\n"
    "  --preset quick      32 sequences of 131,072 bits per category (seconds)\n"
    "  --sequences N       sequences per category instead of NIST's counts\n"
    "  --bits N            bits per sequence (a multiple of 128) instead of NIST's\n"
    "  --categories LIST   only these categories (numbers or names, comma-separated)\n"
    "  --threads N         threads (default: OMP_NUM_THREADS, else every CPU)\n"
    "  --estimate          print only what the run will cost\n"
    "  -q, --quiet         no progress line on standard error\n"
    "  --json FILE         the results as JSON (parameters, seed, version, categories)\n"
    "  --report FILE.html  per-category tables and p-value histograms\n"
    "  --journal FILE      append each finished sequence; a rerun resumes from it\n"
    "  --shard I/N         only shard I of N (0 <= I < N); --json gets its p-values\n"
    "  --stream CATEGORY   write the category's derived blocks to standard output\n"
    "\n"
    "Exit status: 0 every part judged random, 1 a part judged not random or a\n"
    "failure, 2 a wrong command line, 130 stopped by an interrupt.\n";

namespace {

bool parse_unsigned(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  *value = v;
  return true;
}

}  // namespace

bool parse_command(const std::vector<std::string>& args, CommandOptions* o, std::string* error) {
  Parameters& p = o->parameters;
  // The preset first, so that explicit sizes override it.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--preset" && args[i + 1] == "quick") p = quick_preset();
    if (args[i] == "--preset=quick") p = quick_preset();
  }
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inline_value = false;
    const size_t eq = name.find('=');
    if (name.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inline_value = true;
    }
    auto take = [&](std::string* out) {
      if (inline_value) {
        *out = value;
        return true;
      }
      if (i + 1 >= args.size()) {
        *error = name + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    auto number = [&](uint64_t low, uint64_t high, uint64_t* out) {
      std::string text;
      if (!take(&text)) return false;
      if (!parse_unsigned(text, out) || *out < low || *out > high) {
        *error = name + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                 ", not '" + text + "'";
        return false;
      }
      return true;
    };
    uint64_t v = 0;
    std::string text;
    if (name == "--estimate" && !inline_value) {
      o->estimate = true;
    } else if ((name == "--quiet" || name == "-q") && !inline_value) {
      o->quiet = true;
    } else if (name == "--form") {
      if (!take(&text)) return false;
      if (!TARNIX_form_from_name(text.c_str(), &p.form)) {
        *error = "unknown form '" + text + "' (cascade, var or cbc)";
        return false;
      }
    } else if (name == "--key-bits") {
      if (!number(128, 1024, &v)) return false;
      if (v % 8 != 0) {
        *error = "--key-bits must be a multiple of 8";
        return false;
      }
      p.key_bits = static_cast<uint32_t>(v);
    } else if (name == "--complexity") {
      if (!number(TARNIX_MIN_COMPLEXITY, TARNIX_MAX_COMPLEXITY, &v)) return false;
      p.complexity = static_cast<uint32_t>(v);
    } else if (name == "--seed") {
      if (!number(0, UINT64_MAX, &p.seed)) return false;
    } else if (name == "--sequences") {
      if (!number(1, 1000000, &p.sequences)) return false;
    } else if (name == "--bits") {
      if (!number(128, uint64_t{1} << 30, &p.bits)) return false;
      if (p.bits % 128 != 0) {
        *error = "--bits must be a multiple of 128 (whole blocks)";
        return false;
      }
    } else if (name == "--preset") {
      if (!take(&text)) return false;
      if (text != "quick" && text != "default") {
        *error = "unknown preset '" + text + "' (quick or default)";
        return false;
      }
    } else if (name == "--categories") {
      if (!take(&text)) return false;
      p.categories.clear();
      size_t start = 0;
      while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const unsigned c = category_from_text(text.substr(start, comma - start));
        if (c == 0) {
          *error = "unknown category '" + text.substr(start, comma - start) + "'";
          return false;
        }
        for (unsigned seen : p.categories)
          if (seen == c) {
            *error = "category " + std::to_string(c) + " named twice";
            return false;
          }
        p.categories.push_back(c);
        start = comma + 1;
      }
      std::sort(p.categories.begin(), p.categories.end());
    } else if (name == "--threads") {
      if (!number(1, sorvex::max_threads(), &v)) return false;
      o->threads = static_cast<unsigned>(v);
    } else if (name == "--json") {
      if (!take(&o->json) || o->json.empty()) return *error = "--json needs a FILE", false;
    } else if (name == "--report") {
      if (!take(&o->report) || o->report.empty()) return *error = "--report needs a FILE", false;
    } else if (name == "--journal") {
      if (!take(&o->journal) || o->journal.empty()) return *error = "--journal needs a FILE", false;
    } else if (name == "--stream") {
      if (!take(&text)) return false;
      o->stream = category_from_text(text);
      if (o->stream == 0) {
        *error = "unknown category '" + text + "'";
        return false;
      }
    } else if (name == "--cipher") {
      if (!take(&text)) return false;
      if (text == "sorvex") o->stream_cipher = Cipher::Sorvex;
      else if (text == "aes") o->stream_cipher = Cipher::Aes;
      else return *error = "unknown cipher '" + text + "' (sorvex or aes)", false;
    } else if (name == "--shard") {
      if (!take(&text)) return false;
      const size_t slash = text.find('/');
      uint64_t a = 0, b = 0;
      if (slash == std::string::npos || !parse_unsigned(text.substr(0, slash), &a) ||
          !parse_unsigned(text.substr(slash + 1), &b) || b == 0 || a >= b || b > 1000000) {
        *error = "--shard needs I/N with 0 <= I < N, not '" + text + "'";
        return false;
      }
      o->shard = static_cast<unsigned>(a);
      o->shards = static_cast<unsigned>(b);
      o->sharded = true;
    } else {
      *error = "unknown option '" + args[i] + "'";
      return false;
    }
  }
  if (o->sharded && o->json.empty()) {
    *error = "--shard needs --json FILE for the shard's p-values";
    return false;
  }
  if (o->sharded && !o->report.empty()) {
    *error = "a shard writes no report: merge the shards for it";
    return false;
  }
  return parameters_valid(p, error);
}

}  // namespace evaluation
