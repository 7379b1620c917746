// SPDX-License-Identifier: BSD-2-Clause
#include "evaluation/options.h"

#include <algorithm>
#include <cstdint>

#include "common/decimal.h"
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

// The options of one command line, read one at a time: the current option's
// name and, for "--name=value", its value.
class OptionReader {
 public:
  OptionReader(const std::vector<std::string>& args, std::string* error) : args_(args), error_(error) {}

  // Moves to the next option; false after the last.
  bool next() {
    if (++i_ >= args_.size()) return false;
    name_ = args_[i_];
    value_.clear();
    inline_value_ = false;
    const size_t eq = name_.find('=');
    if (name_.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value_ = name_.substr(eq + 1);
      name_ = name_.substr(0, eq);
      inline_value_ = true;
    }
    return true;
  }

  // The current option, as `name` and without a value.
  bool is_flag(const char* name) const { return name_ == name && !inline_value_; }
  bool is(const char* name) const { return name_ == name; }
  const std::string& word() const { return args_[i_]; }

  // The option's value: after '=' or the next word.
  bool take(std::string* out) {
    if (inline_value_) {
      *out = value_;
      return true;
    }
    if (i_ + 1 >= args_.size()) return fail(name_ + " needs a value");
    *out = args_[++i_];
    return true;
  }

  bool number(uint64_t low, uint64_t high, uint64_t* out) {
    std::string text;
    if (!take(&text)) return false;
    if (!sorvex::parse_number(text, low, high, out))
      return fail(name_ + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                  ", not '" + text + "'");
    return true;
  }

  // A file name, not empty.
  bool file(std::string* out) {
    if (!take(out) || out->empty()) return fail(name_ + " needs a FILE");
    return true;
  }

  bool fail(const std::string& message) {
    *error_ = message;
    return false;
  }

 private:
  const std::vector<std::string>& args_;
  std::string* error_;
  size_t i_ = static_cast<size_t>(-1);
  std::string name_, value_;
  bool inline_value_ = false;
};

// A comma-separated list of category numbers or names, each named once.
bool parse_categories(const std::string& text, std::vector<unsigned>* categories, std::string* error) {
  categories->clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const unsigned c = category_from_text(text.substr(start, comma - start));
    if (c == 0) {
      *error = "unknown category '" + text.substr(start, comma - start) + "'";
      return false;
    }
    if (std::find(categories->begin(), categories->end(), c) != categories->end()) {
      *error = "category " + std::to_string(c) + " named twice";
      return false;
    }
    categories->push_back(c);
    start = comma + 1;
  }
  std::sort(categories->begin(), categories->end());
  return true;
}

// "I/N" with 0 <= I < N <= 1,000,000.
bool parse_shard(const std::string& text, CommandOptions* o, std::string* error) {
  const size_t slash = text.find('/');
  uint64_t a = 0, b = 0;
  if (slash == std::string::npos || !sorvex::parse_number(text.substr(0, slash), 0, UINT64_MAX, &a) ||
      !sorvex::parse_number(text.substr(slash + 1), 0, UINT64_MAX, &b) || b == 0 || a >= b || b > 1000000) {
    *error = "--shard needs I/N with 0 <= I < N, not '" + text + "'";
    return false;
  }
  o->shard = static_cast<unsigned>(a);
  o->shards = static_cast<unsigned>(b);
  o->sharded = true;
  return true;
}

enum class Taken { Yes, Failed, NotMine };

Taken taken(bool ok) { return ok ? Taken::Yes : Taken::Failed; }

// The options of what is evaluated: the form, the key, the sizes, the categories.
Taken parameter_option(OptionReader& r, Parameters* p, std::string* error) {
  uint64_t v = 0;
  std::string text;
  if (r.is("--form")) {
    if (!r.take(&text)) return Taken::Failed;
    return taken(TARNIX_form_from_name(text.c_str(), &p->form) ||
                 r.fail("unknown form '" + text + "' (cascade, var or cbc)"));
  }
  if (r.is("--key-bits")) {
    if (!r.number(128, 1024, &v)) return Taken::Failed;
    if (v % 8 != 0) return taken(r.fail("--key-bits must be a multiple of 8"));
    p->key_bits = static_cast<uint32_t>(v);
    return Taken::Yes;
  }
  if (r.is("--complexity")) {
    if (!r.number(TARNIX_MIN_COMPLEXITY, TARNIX_MAX_COMPLEXITY, &v)) return Taken::Failed;
    p->complexity = static_cast<uint32_t>(v);
    return Taken::Yes;
  }
  if (r.is("--seed")) return taken(r.number(0, UINT64_MAX, &p->seed));
  if (r.is("--sequences")) return taken(r.number(1, 1000000, &p->sequences));
  if (r.is("--bits")) {
    if (!r.number(128, uint64_t{1} << 30, &p->bits)) return Taken::Failed;
    return taken(p->bits % 128 == 0 || r.fail("--bits must be a multiple of 128 (whole blocks)"));
  }
  if (r.is("--preset")) {
    // Applied before the other options (see parse_command); only checked here.
    if (!r.take(&text)) return Taken::Failed;
    return taken(text == "quick" || text == "default" || r.fail("unknown preset '" + text + "' (quick or default)"));
  }
  if (r.is("--categories")) return taken(r.take(&text) && parse_categories(text, &p->categories, error));
  return Taken::NotMine;
}

// The options of how the run goes and where its results go.
Taken run_option(OptionReader& r, CommandOptions* o, std::string* error) {
  uint64_t v = 0;
  std::string text;
  if (r.is_flag("--estimate")) return o->estimate = true, Taken::Yes;
  if (r.is_flag("--quiet") || r.is_flag("-q")) return o->quiet = true, Taken::Yes;
  if (r.is("--threads")) {
    if (!r.number(1, sorvex::max_threads(), &v)) return Taken::Failed;
    o->threads = static_cast<unsigned>(v);
    return Taken::Yes;
  }
  if (r.is("--json")) return taken(r.file(&o->json));
  if (r.is("--report")) return taken(r.file(&o->report));
  if (r.is("--journal")) return taken(r.file(&o->journal));
  if (r.is("--stream")) {
    if (!r.take(&text)) return Taken::Failed;
    o->stream = category_from_text(text);
    return taken(o->stream != 0 || r.fail("unknown category '" + text + "'"));
  }
  if (r.is("--cipher")) {
    if (!r.take(&text)) return Taken::Failed;
    if (text == "sorvex") o->stream_cipher = Cipher::Sorvex;
    else if (text == "aes") o->stream_cipher = Cipher::Aes;
    else return taken(r.fail("unknown cipher '" + text + "' (sorvex or aes)"));
    return Taken::Yes;
  }
  if (r.is("--shard")) return taken(r.take(&text) && parse_shard(text, o, error));
  return Taken::NotMine;
}

}  // namespace

bool parse_command(const std::vector<std::string>& args, CommandOptions* o, std::string* error) {
  Parameters& p = o->parameters;
  // The preset first, so that explicit sizes override it.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--preset" && args[i + 1] == "quick") p = quick_preset();
    if (args[i] == "--preset=quick") p = quick_preset();
  }
  OptionReader r(args, error);
  while (r.next()) {
    Taken t = parameter_option(r, &p, error);
    if (t == Taken::NotMine) t = run_option(r, o, error);
    if (t == Taken::Failed) return false;
    if (t == Taken::NotMine) return r.fail("unknown option '" + r.word() + "'");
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
