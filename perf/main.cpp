// SPDX-License-Identifier: BSD-2-Clause
// The measuring program. Every perf/*.cpp registers Google Benchmark cases
// named "<primitive>/<operation>/<implementation>", where the implementation
// is "ours" or a peer library. Each case runs in several rounds, taken over
// all cases in turn, and the best round counts (shared machines are noisy).
// After the run a table puts our cost beside the fastest peer's with the
// ratio, and derives the cascade limits: the sum of the eight stages with our
// ciphers and with the fastest peers'.
//
// Every path of a primitive with more than one is timed too, as a case
// "path-<name>"; the table lists them under the primitive's row with the
// chosen one marked "*".
//
//   sorvex-perf [--rounds N] [--json PATH|-] [--throughput] [--version] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/paths.h"
#include "bench/version.h"
#include "cli/command_line.h"
#include "io/atomic_output.h"
#include "io/posix_io.h"
#include "path_bench.h"
#include "peer_versions.h"

namespace perf {
// The gigabyte runs of the commands (bench_tarnix_blocks.cpp), only on request.
void register_throughput_benchmarks();
}  // namespace perf

namespace {

struct Best {
  double ns = 0;              // best time per iteration
  double bytes_per_iter = 0;  // bytes one iteration processes
  std::map<std::string, double> counters;
};

// Collects the best round of every case; prints nothing per run.
class BestOfReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override {
    cycles_per_ns_ = context.cpu_info.cycles_per_second / 1e9;
    return true;
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) {
        if (run.error_occurred) errors_[run.run_name.str()] = run.error_message;
        continue;
      }
      const double ns = run.GetAdjustedRealTime() * multiplier_to_ns(run.time_unit);
      Best& best = best_[run.run_name.str()];
      if (best.ns == 0 || ns < best.ns) {
        best.ns = ns;
        auto bps = run.counters.find("bytes_per_second");
        // Rates are per second of CPU time.
        const double cpu_ns = run.GetAdjustedCPUTime() * multiplier_to_ns(run.time_unit);
        best.bytes_per_iter = bps != run.counters.end() ? bps->second.value * cpu_ns * 1e-9 : 0;
        best.counters.clear();
        for (const auto& c : run.counters) best.counters[c.first] = c.second.value;
      }
    }
  }
  void Finalize() override {}

  const std::map<std::string, Best>& best() const { return best_; }
  const std::map<std::string, std::string>& errors() const { return errors_; }
  double cycles_per_ns() const { return cycles_per_ns_; }

 private:
  static double multiplier_to_ns(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }
  std::map<std::string, Best> best_;
  std::map<std::string, std::string> errors_;
  double cycles_per_ns_ = 0;
};

struct Row {
  std::string primitive, op;
  std::string path;     // a path row: the path's name under its primitive's row
  bool chosen = false;  // that path is the one in use
  double ours = 0, peer = 0, bytes = 0;
  std::string peer_name;
  std::string note;
  std::map<std::string, double> paths;  // ns of each path, by path name
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(sep, start);
    parts.push_back(s.substr(start, pos - start));
    if (pos == std::string::npos) return parts;
    start = pos + 1;
  }
}

std::vector<Row> make_rows(const std::map<std::string, Best>& best) {
  std::map<std::pair<std::string, std::string>, Row> rows;
  std::vector<std::pair<std::string, std::string>> order;
  for (const auto& [name, b] : best) {
    const auto parts = split(name, '/');
    if (parts.size() < 3) continue;
    const auto key = std::make_pair(parts[0], parts[1]);
    if (!rows.count(key)) order.push_back(key);
    Row& row = rows[key];
    row.primitive = parts[0];
    row.op = parts[1];
    const std::string& impl = parts[2];
    // Many-blocks rows show their cost per block.
    const auto per = b.counters.find("per_block");
    const double calls = per != b.counters.end() && per->second > 0 ? per->second : 1.0;
    const double ns = b.ns / calls;
    if (impl.rfind("path-", 0) == 0) {
      row.paths[impl.substr(5)] = ns;
    } else if (impl == "ours") {
      row.ours = ns;
      row.bytes = b.bytes_per_iter / calls;
    } else if (row.peer == 0 || ns < row.peer) {
      row.peer = ns;
      row.peer_name = impl;
      if (impl.find("tweaked") != std::string::npos) row.note = "stand-in (tweaked S-box)";
    }
  }
  // Each path as a row of its own under its primitive, against the same peer.
  std::vector<Row> out;
  for (const auto& key : order) {
    const Row& row = rows[key];
    out.push_back(row);
    const std::string chosen = perfpaths::chosen_path(row.primitive);
    for (const auto& [name, ns] : row.paths) {
      Row p;
      p.primitive = row.primitive;
      p.op = row.op;
      p.path = name;
      p.chosen = name == chosen;
      p.ours = ns;
      p.bytes = row.bytes;
      p.peer = row.peer;
      p.peer_name = row.peer_name;
      out.push_back(p);
    }
  }
  return out;
}

// The case `name` ("<primitive>/<operation>/<impl>"), also when the library
// appended run options to it ("/real_time", "/iterations:1").
std::map<std::string, Best>::const_iterator find_case(const std::map<std::string, Best>& best, const std::string& name) {
  auto it = best.lower_bound(name);
  if (it != best.end() && (it->first == name || it->first.rfind(name + "/", 0) == 0)) return it;
  return best.end();
}

const char* const kCiphers[8] = {"anubis", "seed", "rc6", "camellia", "cast256", "serpent", "aes", "twofish"};

// Each cipher's one-block cost in one direction and in encryption, ours and
// the fastest peer's, by initial index, and the sums over the eight.
struct StageCosts {
  double ours[8] = {}, peer[8] = {}, ours_enc[8] = {}, peer_enc[8] = {};
  double ours_sum = 0, peer_sum = 0;
  bool complete = true;
};

StageCosts stage_costs(const std::vector<Row>& rows, const char* direction) {
  StageCosts c;
  for (const Row& r : rows) {
    if (!r.path.empty()) continue;  // a single path's row under its cipher's
    for (int i = 0; i < 8; ++i) {
      if (r.primitive != kCiphers[i]) continue;
      if (r.op == direction) {
        c.ours[i] = r.ours;
        c.peer[i] = r.peer;
      }
      if (r.op == "enc") {
        c.ours_enc[i] = r.ours;
        c.peer_enc[i] = r.peer;
      }
    }
  }
  for (int i = 0; i < 8; ++i) {
    c.complete = c.complete && c.ours[i] > 0 && c.peer[i] > 0;
    c.ours_sum += c.ours[i];
    c.peer_sum += c.peer[i];
  }
  return c;
}

// The one-block form and its own stages' slot calls timed side by side, ours
// and the fastest peers', as rows beside `own`.
void add_side_rows(std::vector<Row>& rows, const std::map<std::string, Best>& best, const std::string& form,
                   const Row& own) {
  auto side = find_case(best, "tarnix/" + form + "-side/ours");
  if (side == best.end() || !side->second.counters.count("whole_ns")) return;
  Row paired = own;
  paired.op = "side-by-side";
  paired.ours = side->second.counters.at("whole_ns");
  paired.peer = side->second.counters.at("stages_ns");
  paired.peer_name = "sum-ours-slots";
  paired.note = "the form and its stages' slot calls timed in turn, each side's fastest run";
  rows.push_back(paired);
  if (side->second.counters.count("peers_ns")) {
    Row peers = paired;
    peers.op = "side-by-side-peers";
    peers.peer = side->second.counters.at("peers_ns");
    peers.peer_name = "sum-peer-slots";
    peers.note = "the form and the fastest peer slot of each stage timed in turn";
    rows.push_back(peers);
  }
}

// One form (with "-dec" for decryption) in one batch shape against the sum of
// its stages, ours and the peers'.
void add_form_limits(std::vector<Row>& rows, const std::map<std::string, Best>& best, const StageCosts& c,
                     const char* form, bool dec, const std::string& batch) {
  const std::string form_dir = std::string(form) + (dec ? "-dec" : "");
  auto it = find_case(best, "tarnix/" + form_dir + batch + "/ours");
  auto it_one = best.find("tarnix/" + form_dir + "/ours");
  if (it == best.end() || it_one == best.end()) return;
  // A multi-block row times a whole batch: its cost per block counts.
  const auto per_call = it->second.counters.find("blocks");
  const double ns = it->second.ns / (per_call != it->second.counters.end() ? per_call->second : 1.0);
  // The fixed form runs each cipher once; the chained form on average too
  // (its stages change per block), plus the master cipher's encryption for
  // the selector; the variable form runs the key's own stage list.
  double stages_ours = c.ours_sum, stages_peer = c.peer_sum;
  // The key's stage list and master cipher, as the one-block row found them.
  const auto& counters = it_one->second.counters;
  if (std::strcmp(form, "var") == 0 && counters.count("stage0")) {
    stages_ours = stages_peer = 0;
    for (int k = 0; k < 8; ++k) {
      const int idx = static_cast<int>(counters.at("stage" + std::to_string(k)));
      stages_ours += c.ours[idx];
      stages_peer += c.peer[idx];
    }
  }
  if (std::strcmp(form, "cbc") == 0 && counters.count("master_cipher")) {
    const int idx = static_cast<int>(counters.at("master_cipher"));
    stages_ours += c.ours_enc[idx];
    stages_peer += c.peer_enc[idx];
  }
  Row own;
  own.primitive = "tarnix-" + form_dir + batch;
  own.op = "vs-own-stages";
  own.ours = ns;
  own.peer = stages_ours;
  own.peer_name = "sum-ours";
  rows.push_back(own);
  if (batch.empty()) add_side_rows(rows, best, form_dir, own);
  Row limit = own;
  limit.op = "vs-peer-limit";
  limit.peer = stages_peer;
  limit.peer_name = "sum-peers";
  rows.push_back(limit);
}

// The cascade limits: one block of each form against the sum of its stages,
// with our ciphers and with the fastest peers' (encryption and decryption).
void add_cascade_limits(std::vector<Row>& rows, const std::map<std::string, Best>& best) {
  for (const char* direction : {"enc", "dec"}) {
    const StageCosts c = stage_costs(rows, direction);
    if (!c.complete) continue;
    // One block per call, the multi-block forms over a batch, and the file
    // command's chained encryption with its selectors made on a second thread.
    for (const std::string batch : {"", "-blocks", "-ahead"}) {
      for (const char* form : {"fixed", "var", "cbc"}) {
        add_form_limits(rows, best, c, form, std::strcmp(direction, "dec") == 0, batch);
      }
    }
  }
}

// The fixed cascade over a batch against the sums of the stages' many-blocks
// costs per block: our own (`<cipher>_blocks` rows), and the peer bulk limit,
// each stage at its fastest peer's many-blocks call or, where no peer has one
// (or its one-block call is faster), its fastest peer's one-block call.
void add_bulk_limits(std::vector<Row>& rows, const std::map<std::string, Best>& best) {
  for (const char* direction : {"enc", "dec"}) {
    double ours_sum = 0, peer_sum = 0;
    int found = 0;
    for (const char* c : kCiphers) {
      double ours = 0, peer = 0;
      for (const Row& r : rows) {
        // The form's own row, not the rows of its single paths under it.
        if (r.op != direction || !r.path.empty()) continue;
        if (r.primitive == std::string(c) + "_blocks") {
          ours = r.ours;
          if (r.peer > 0 && (peer == 0 || r.peer < peer)) peer = r.peer;
        } else if (r.primitive == c && r.peer > 0 && (peer == 0 || r.peer < peer)) {
          peer = r.peer;
        }
      }
      if (ours > 0 && peer > 0) ++found;
      ours_sum += ours;
      peer_sum += peer;
    }
    if (found != 8) continue;
    const bool dec = std::strcmp(direction, "dec") == 0;
    auto it = best.find(std::string("tarnix/fixed") + (dec ? "-dec" : "") + "-blocks/ours");
    if (it == best.end() || !it->second.counters.count("blocks")) continue;
    Row own;
    own.primitive = std::string("tarnix-fixed") + (dec ? "-dec" : "") + "-blocks";
    own.op = "vs-own-bulk";
    own.ours = it->second.ns / it->second.counters.at("blocks");
    own.peer = ours_sum;
    own.peer_name = "sum-ours-blocks";
    own.note = "ns per block, one core";
    rows.push_back(own);
    Row limit = own;
    limit.op = "vs-peer-bulk";
    limit.peer = peer_sum;
    limit.peer_name = "peer-bulk-limit";
    rows.push_back(limit);
  }
}

// The file commands against the chained cascade's block rate under the same
// key and complexity: the ratio is the file's rate over the block rate (at
// least 0.9 is the aim).
void add_file_rates(std::vector<Row>& rows, const std::map<std::string, Best>& best) {
  for (const char* op : {"encrypt16MiB", "decrypt16MiB"}) {
    auto cbc = best.find(op[0] == 'e' ? "tarnix/cbc-file/ours" : "tarnix/cbc-dec-file/ours");
    if (cbc == best.end()) continue;
    for (const auto& [name, b] : best) {
      if (name.rfind(std::string("file/") + op + "/ours", 0) != 0 || b.bytes_per_iter <= 0) continue;
      Row r;
      r.primitive = "file-vs-cbc";
      r.op = op;
      r.ours = cbc->second.ns;                    // ns per block of the chained cascade
      r.peer = b.ns * 16 / b.bytes_per_iter;      // ns per 16 bytes of the file command
      r.peer_name = "rate-ratio";
      r.note = "ratio = file rate / block rate";
      rows.push_back(r);
    }
  }
}

// The multi-block forms per block beside the one-block calls.
void add_block_rows(std::vector<Row>& rows, const std::map<std::string, Best>& best) {
  for (const char* form : {"fixed", "fixed-dec", "var", "var-dec", "cbc", "cbc-dec"}) {
    auto blocks = best.find(std::string("tarnix/") + form + "-blocks/ours");
    auto one = best.find(std::string("tarnix/") + form + "/ours");
    if (blocks == best.end() || one == best.end() || !blocks->second.counters.count("blocks")) continue;
    Row r;
    r.primitive = "tarnix-blocks";
    r.op = form;
    r.ours = blocks->second.ns / blocks->second.counters.at("blocks");
    r.peer = one->second.ns;
    r.peer_name = "one-block";
    r.note = "ns per block, one core";
    rows.push_back(r);
  }
}

// The multi-core runs on N threads against one thread, both timed in the same
// round side by side: the time of the one-thread job, the speed-up, and its
// share of N.
void add_scaling_rows(std::vector<Row>& rows, const std::map<std::string, Best>& best) {
  for (const char* what : {"fixed", "var", "file-decrypt"}) {
    auto run = find_case(best, std::string("scaling/") + what + "/ours");
    if (run == best.end()) continue;
    const auto& counters = run->second.counters;
    auto one = counters.find("ns_t1");
    if (one == counters.end() || one->second <= 0) continue;
    // The bulk streams give each thread count a megabyte per thread.
    const bool per_thread = counters.count("per_thread_bytes") > 0;
    std::vector<std::pair<int, double>> runs;
    for (const auto& [name, ns] : counters) {
      if (name.rfind("ns_t", 0) == 0) runs.emplace_back(std::atoi(name.c_str() + 4), ns);
    }
    std::sort(runs.begin(), runs.end());
    for (const auto& [threads, ns] : runs) {
      if (threads <= 1 || ns <= 0) continue;
      Row r;
      r.primitive = std::string("scaling-") + what;
      r.op = std::to_string(threads) + "-threads";
      r.ours = per_thread ? ns / threads : ns;
      r.peer = one->second;
      r.peer_name = "one-thread";
      char note[96];
      const double speedup = one->second / r.ours;
      std::snprintf(note, sizeof note, "speed-up %.2f = %.2f x %d threads", speedup, speedup / threads, threads);
      r.note = note;
      rows.push_back(r);
    }
    auto apart = counters.find("ns_apart");
    if (apart != counters.end() && apart->second > 0 && !runs.empty() && runs.back().first > 1) {
      Row r;
      r.primitive = std::string("scaling-") + what;
      r.op = "apart";
      r.ours = apart->second;
      r.peer = one->second;
      r.peer_name = "one-thread";
      char note[128];
      std::snprintf(note, sizeof note, "one core's rate with all %d busy on jobs of their own: %.2f of it alone",
                    runs.back().first, one->second / apart->second);
      r.note = note;
      rows.push_back(r);
    }
  }
}

// The gigabyte runs in MB/s (10^6 bytes per second) and their share of the
// memory copy rate on every core.
void add_throughput_rows(std::vector<Row>& rows, const std::map<std::string, Best>& best) {
  auto copy = find_case(best, "memory/copy-allcores/ours");
  const double copy_rate = copy != best.end() && copy->second.ns > 0 ? (256.0 * 1048576) / copy->second.ns : 0;
  for (const auto& [name, b] : best) {
    if (name.rfind("throughput/", 0) != 0 || b.ns <= 0) continue;
    const auto parts = split(name, '/');
    Row r;
    r.primitive = "throughput";
    r.op = parts[1];
    r.ours = b.ns;
    const double rate = 1073741824.0 / b.ns;  // bytes per ns = GB/s
    char note[128];
    if (copy_rate > 0) {
      std::snprintf(note, sizeof note, "%.1f MB/s, %.1f%% of the memory copy rate (%.0f MB/s)", rate * 1e3,
                    100 * rate / copy_rate, copy_rate * 1e3);
    } else {
      std::snprintf(note, sizeof note, "%.1f MB/s", rate * 1e3);
    }
    r.note = note;
    rows.push_back(r);
  }
}

void print_table(std::FILE* out, const std::vector<Row>& rows, double cycles_per_ns) {
  std::fprintf(out, "%-16s %-14s %12s %10s %12s %-20s %7s\n", "primitive", "operation", "ours ns", "ours c/B",
               "peer ns", "fastest peer", "ratio");
  for (const Row& r : rows) {
    // A path row shows under its primitive's row, the chosen one marked.
    const std::string primitive = r.path.empty() ? r.primitive : "  path";
    const std::string op = r.path.empty() ? r.op : r.path + (r.chosen ? " *" : "");
    const std::string note = r.chosen ? "chosen" : r.note;
    char cpb[32] = "-";
    if (r.bytes > 0 && cycles_per_ns > 0) std::snprintf(cpb, sizeof cpb, "%.2f", r.ours * cycles_per_ns / r.bytes);
    char peer[32] = "-", ratio[32] = "-";
    if (r.peer > 0) {
      std::snprintf(peer, sizeof peer, "%.1f", r.peer);
      if (r.ours > 0) std::snprintf(ratio, sizeof ratio, "%.2f", r.ours / r.peer);
    }
    std::fprintf(out, "%-16s %-14s %12.1f %10s %12s %-20s %7s %s\n", primitive.c_str(), op.c_str(), r.ours, cpb,
                 peer, r.peer_name.c_str(), ratio, note.c_str());
  }
}

// A JSON string with the characters JSON requires escaped.
std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// A measured number, or null where there is none (0 marks "not measured").
std::string json_number(double v, const char* format = "%.3f") {
  if (!(v > 0) || !std::isfinite(v)) return "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string json_text(const std::string& text) { return text.empty() ? "null" : json_string(text); }

std::string rows_json(const std::vector<Row>& rows, double cycles_per_ns) {
  std::string j = "{\n  \"peers\": " + json_string(peer::versions()) + ",\n  \"cpu\": " +
                  json_string(bench::cpu_line()) + ",\n  \"cycles_per_ns\": " + json_number(cycles_per_ns, "%.4f") +
                  ",\n  \"rows\": [\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const double cpb = r.bytes > 0 && cycles_per_ns > 0 ? r.ours * cycles_per_ns / r.bytes : 0;
    j += "    {\"primitive\": " + json_string(r.primitive) + ", \"operation\": " + json_string(r.op) +
         ", \"path\": " + json_text(r.path) + ", \"chosen\": " + (r.path.empty() ? "null" : r.chosen ? "true" : "false") +
         ", \"ours_ns\": " + json_number(r.ours) + ", \"ours_cycles_per_byte\": " + json_number(cpb, "%.4f") +
         ", \"bytes\": " + json_number(r.bytes, "%.0f") + ", \"peer\": " + json_text(r.peer_name) +
         ", \"peer_ns\": " + json_number(r.peer) + ", \"ratio\": " +
         json_number(r.peer > 0 && r.ours > 0 ? r.ours / r.peer : 0, "%.4f") + ", \"note\": " + json_text(r.note) + "}" +
         (i + 1 < rows.size() ? ",\n" : "\n");
  }
  return j + "  ]\n}\n";
}

// A case that reports what this machine lacks ("needs two cores", "ent is
// not installed") is skipped with a note; any other error fails the run.
bool machine_lacks(const std::string& message) {
  const std::string tail = " is not installed";
  return message.rfind("needs ", 0) == 0 ||
         (message.size() > tail.size() && message.compare(message.size() - tail.size(), tail.size(), tail) == 0);
}

const char kDescription[] =
    "Times our primitives, every path of each, the cascades and the file\n"
    "commands against the peer libraries, and prints one table of the best\n"
    "round of every case with the ratio to the fastest peer. With --json - the\n"
    "JSON goes to standard output and the table to standard error. A case this\n"
    "machine cannot run (two threads on one core) is left out with a note.\n"
    "\n"
    "SORVEX_NO_HW and SORVEX_PATHS choose the paths as in the bench.\n";

// The program's own options, declared once for the parser and the help;
// every other word goes to Google Benchmark.
const cli::OptionSpec kOptions[] = {
    {"--rounds", "N", "run all cases N times (default 5) and keep each case's best"},
    {"--json", "PATH|-", "also write the table as JSON to PATH, or only JSON to standard output"},
    {"--throughput", "", "also the gigabyte runs of the bulk and file commands and the memory copy rate "
                         "(several minutes more)"},
    {"--version", "", "print the version and the processor, and exit"},
    {"-h,--help", "", "show this help and the flags of Google Benchmark, and exit"},
};

struct Options {
  int rounds = 5;
  std::string json_path;
  bool have_json = false, throughput = false, version = false, help = false;
  std::vector<std::string> rest;  // for Google Benchmark
};

void print_help() {
  std::vector<std::string> items;
  std::vector<const cli::OptionSpec*> listed;
  for (const cli::OptionSpec& o : kOptions) {
    if (o.names != "-h,--help") items.push_back(cli::option_usage_text(o));
    listed.push_back(&o);
  }
  items.push_back("[Google Benchmark flags]");
  std::fputs((cli::usage_text("Usage: sorvex-perf", items) + "\n" + kDescription + "\n" + cli::options_text(listed) +
              "\nGoogle Benchmark flags:\n")
                 .c_str(),
             stdout);
  std::fflush(stdout);
}

// Reads the program's own options into `o`; -1 to go on, else the exit status.
int parse_options(int argc, char** argv, Options& o) {
  CLI::App app{"sorvex-perf", "sorvex-perf"};
  app.set_help_flag();
  app.allow_extras();
  app.add_option_function<std::string>(kOptions[0].names, [&o](const std::string& v) {
       uint64_t n = 0;
       if (!cli::parse_number(v, 1, 1000, &n)) throw CLI::ValidationError("--rounds needs a whole number from 1 to 1000");
       o.rounds = static_cast<int>(n);
     })->type_name(kOptions[0].argument);
  app.add_option_function<std::string>(kOptions[1].names, [&o](const std::string& v) {
       o.json_path = v;
       o.have_json = true;
     })->type_name(kOptions[1].argument);
  app.add_flag(kOptions[2].names, o.throughput);
  app.add_flag(kOptions[3].names, o.version);
  app.add_flag(kOptions[4].names, o.help);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr)
      message = message.substr(0, message.find(':')) + " needs a value";
    return cli::usage_error("sorvex-perf", "", message);
  }
  if (o.help) print_help();
  if (o.version) {
    std::printf("sorvex-perf %s\n%s\n", bench::version_string(), bench::cpu_line().c_str());
    return 0;
  }
  o.rest = app.remaining();
  return -1;
}

// Hands the other words (and --help) to Google Benchmark and checks the path
// settings; -1 to go on, else the exit status.
int initialize_benchmark(char* argv0, Options& o) {
  std::vector<char*> args = {argv0};
  for (std::string& a : o.rest) args.push_back(&a[0]);
  std::string help_word = "--help";
  if (o.help) args.push_back(&help_word[0]);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 2;
  std::string refusal;
  if (!bench::path_settings_ok(&refusal)) {
    std::fprintf(stderr, "sorvex-perf: %s\n", refusal.c_str());
    return 2;
  }
  return -1;
}

// Prints the cases' errors; false when one is more than what this machine lacks.
bool report_errors(const BestOfReporter& reporter) {
  bool failed = false;
  for (const auto& [name, message] : reporter.errors()) {
    if (machine_lacks(message)) {
      std::fprintf(stderr, "note: %s skipped: %s\n", name.c_str(), message.c_str());
    } else {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), message.c_str());
      failed = true;
    }
  }
  return !failed;
}

std::vector<Row> all_rows(const std::map<std::string, Best>& best) {
  std::vector<Row> rows = make_rows(best);
  add_cascade_limits(rows, best);
  add_bulk_limits(rows, best);
  add_file_rates(rows, best);
  add_block_rows(rows, best);
  add_scaling_rows(rows, best);
  add_throughput_rows(rows, best);
  return rows;
}

// The table, and the JSON to standard output or into `json_file`; false when
// the file cannot be written.
bool write_results(const Options& o, const BestOfReporter& reporter, io::AtomicOutput& json_file) {
  const std::vector<Row> rows = all_rows(reporter.best());
  const bool json_to_stdout = o.have_json && o.json_path == "-";
  std::FILE* table = json_to_stdout ? stderr : stdout;
  std::fprintf(table, "%s\nPeers: %s\n", bench::cpu_line().c_str(), peer::versions().c_str());
  print_table(table, rows, reporter.cycles_per_ns());
  if (!o.have_json) return true;
  const std::string json = rows_json(rows, reporter.cycles_per_ns());
  if (json_to_stdout) {
    std::fputs(json.c_str(), stdout);
    return true;
  }
  int error = 0;
  if (!io::write_all(json_file.fd(), reinterpret_cast<const uint8_t*>(json.data()), json.size(), &error) ||
      !json_file.commit(&error)) {
    std::fprintf(stderr, "sorvex-perf: cannot write %s: %s\n", o.json_path.c_str(), std::strerror(error));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  io::prepare_process();
  Options o;
  if (const int status = parse_options(argc, argv, o); status >= 0) return status;
  if (const int status = initialize_benchmark(argv[0], o); status >= 0) return status;
  // A JSON file that cannot be created is refused before the run; it appears
  // complete at the end or not at all.
  io::AtomicOutput json_file;
  if (o.have_json && o.json_path != "-") {
    io::PathFailure failure;
    if (!json_file.open(o.json_path, nullptr, &failure)) {
      std::fprintf(stderr, "sorvex-perf: cannot write %s: %s\n", o.json_path.c_str(), io::failure_text(failure).c_str());
      return 1;
    }
  }
  if (o.throughput) perf::register_throughput_benchmarks();

  // Whole rounds over every case, so that a noisy moment spoils one round of
  // a few cases rather than every round of one case.
  BestOfReporter reporter;
  for (int round = 0; round < o.rounds; ++round) benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool cases_ok = report_errors(reporter);
  if (!write_results(o, reporter, json_file)) return 1;
  benchmark::Shutdown();
  if (std::fflush(stdout) != 0) return 1;
  return cases_ok ? 0 : 1;
}
