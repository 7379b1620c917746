// SPDX-License-Identifier: BSD-2-Clause
#include "evaluation/driver.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/text_format.h"
#include "common/threads.h"
#include "io/atomic_output.h"
#include "io/posix_io.h"
#include "io/progress.h"
#include "evaluation/output.h"

namespace evaluation {

using analysis::format;

namespace {

std::atomic<bool> g_stop{false};

void on_stop_signal(int signal_number) {
  if (g_stop.exchange(true)) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
  }
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string duration_text(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "unknown";
  if (seconds < 120) return format("%.1f s", seconds);
  if (seconds < 7200) return format("%.1f min", seconds / 60);
  return format("%.1f h", seconds / 3600);
}

bool write_output(const char* program, const std::string& what, const std::string& path, const std::string& text) {
  io::PathFailure failure;
  if (!io::write_file_atomically(path, text, nullptr, &failure)) {
    std::fprintf(stderr, "%s: cannot write the %s %s: %s\n", program, what.c_str(), path.c_str(),
                 io::failure_text(failure).c_str());
    return false;
  }
  std::fprintf(stderr, "%s written to %s\n", what.c_str(), path.c_str());
  return true;
}

bool read_file(const std::string& path, std::string* text, std::string* reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *reason = path + ": " + std::strerror(errno);
    return false;
  }
  io::FileDescriptor owner(fd);
  text->clear();
  uint8_t buffer[1 << 16];
  for (;;) {
    int error = 0;
    const long long n = io::read_full(fd, buffer, sizeof buffer, &error);
    if (n < 0) {
      *reason = path + ": " + std::strerror(error);
      return false;
    }
    text->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    if (n < static_cast<long long>(sizeof buffer)) return true;
  }
}

int usage(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, message.c_str(), program);
  return kExitUsage;
}

int run_stream(const CommandOptions& o, const char* program, const std::atomic<bool>* stop) {
  const Parameters& p = o.parameters;
  Part part{};
  bool found = false;
  Parameters one = p;
  one.categories = {o.stream};
  for (const Part& candidate : run_parts(one))
    if (candidate.cipher == o.stream_cipher) part = candidate, found = true;
  if (!found) return usage(program, "--stream needs the yardstick for --cipher aes");
  const unsigned threads = sorvex::thread_count(o.threads);
  const size_t bytes = static_cast<size_t>(part.blocks * 16);
  const size_t batch = batch_sequences(part, threads);
  std::vector<uint8_t> buffer;
  for (uint64_t first = 0; first < part.sequences; first += batch) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(batch, part.sequences - first));
    std::vector<uint64_t> seqs(n);
    std::vector<uint8_t*> out(n);
    buffer.assign(n * bytes, 0);
    for (size_t k = 0; k < n; ++k) {
      seqs[k] = first + k;
      out[k] = buffer.data() + k * bytes;
    }
    if (!make_sequences(p, part, seqs, out, threads, stop)) {
      if (stop->load()) return kExitStopped;
      std::fprintf(stderr, "%s: the key setup found no memory\n", program);
      return kExitFailed;
    }
    int error = 0;
    if (!io::write_all(STDOUT_FILENO, buffer.data(), buffer.size(), &error)) {
      if (error == EPIPE) return kExitOk;  // the reader has read enough
      std::fprintf(stderr, "%s: write error on standard output: %s\n", program, std::strerror(error));
      return kExitFailed;
    }
  }
  return kExitOk;
}

int run_merge(const std::vector<std::string>& args, const Battery& battery, const char* program) {
  CommandOptions o;
  std::vector<std::string> files, rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json" || args[i] == "--report") {
      if (i + 1 >= args.size()) return usage(program, args[i] + " needs a FILE");
      (args[i] == "--json" ? o.json : o.report) = args[i + 1];
      ++i;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return usage(program, "merge takes FILE... [--json FILE] [--report FILE.html], not '" + args[i] + "'");
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.empty()) return usage(program, "merge needs the shards' JSON files");
  std::vector<std::string> texts(files.size());
  std::string reason;
  for (size_t f = 0; f < files.size(); ++f) {
    if (!read_file(files[f], &texts[f], &reason)) {
      std::fprintf(stderr, "%s merge: %s\n", program, reason.c_str());
      return kExitFailed;
    }
  }
  Results results;
  if (!merge_shards(texts, files, battery, &results, &reason)) {
    std::fprintf(stderr, "%s merge: %s\n", program, reason.c_str());
    return kExitFailed;
  }
  o.parameters = results.parameters;
  return write_results(results, battery, o, program);
}

}  // namespace

std::string cost_text(const Parameters& p, const Cost& c, const Timing& e, unsigned threads, unsigned processes) {
  const double core = e.key_setups + e.encryption + e.statistics;
  const unsigned workers = threads * std::max(1u, processes);
  std::string t = format("Cost: %llu sequences (%.1f MiB tested); Sorvex %llu key setups (complexity %u, %u-bit keys), "
                         "%llu blocks; AES-128 %llu key setups, %llu blocks\n",
                         static_cast<unsigned long long>(c.sequences), static_cast<double>(c.bits) / 8 / 1048576,
                         static_cast<unsigned long long>(c.sorvex_key_setups), p.complexity, p.key_bits,
                         static_cast<unsigned long long>(c.sorvex_blocks),
                         static_cast<unsigned long long>(c.aes_key_setups), static_cast<unsigned long long>(c.aes_blocks));
  t += format("Estimate from a short measurement: %s of one core (key setups %s, encryption %s, statistics %s); "
              "about %s on %u free threads%s\n",
              duration_text(core).c_str(), duration_text(e.key_setups).c_str(), duration_text(e.encryption).c_str(),
              duration_text(e.statistics).c_str(), duration_text(core / workers).c_str(), threads,
              processes > 1 ? format(" in each of %u processes", processes).c_str() : "");
  return t;
}

std::string timing_text(const Timing& t, unsigned processes) {
  const double core = t.key_setups + t.encryption + t.statistics;
  const double pct = core > 0 ? 100.0 / core : 0.0;
  return format("Run: %s on %u threads%s; core time %s: key setups %s (%.0f%%), encryption %s (%.0f%%), "
                "statistics %s (%.0f%%)\n",
                duration_text(t.wall).c_str(), t.threads,
                processes > 1 ? format(" x %u processes", processes).c_str() : "", duration_text(core).c_str(),
                duration_text(t.key_setups).c_str(), t.key_setups * pct, duration_text(t.encryption).c_str(),
                t.encryption * pct, duration_text(t.statistics).c_str(), t.statistics * pct);
}

const std::atomic<bool>* install_stop_handlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return &g_stop;
}

ProgressLine::ProgressLine(bool enabled)
    : enabled_(enabled), terminal_(::isatty(STDERR_FILENO) == 1), start_(now()) {}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::update(uint64_t done, uint64_t total, double work_done) {
  if (!enabled_) return;
  const double t = now();
  const bool last = done == total;
  // As the shared progress line (io/progress.h) draws: a terminal at most ten
  // times a second, a log every five seconds.
  if (t - last_ < (terminal_ ? 0.1 : 5.0) && !last) return;
  if (!terminal_ && last && t - start_ < 5.0) return;
  last_ = t;
  const double elapsed = t - start_;
  // The shared line's time left comes from the counts; a key-avalanche
  // sequence costs a hundred times a plaintext one, so the time left here
  // comes from the share of the work done.
  std::string line = format("evaluate: %llu of %llu sequences (%.0f%%)", static_cast<unsigned long long>(done),
                            static_cast<unsigned long long>(total), total ? 100.0 * done / total : 100.0);
  if (first_work_ < 0) first_work_ = work_done, first_done_ = done;
  const double share = work_done - first_work_;  // of this run (a journal may have done some before)
  if (elapsed > 1.0 && done > 0 && share > 0) {
    line += format(", %.2f sequences/s, %s left", static_cast<double>(done - first_done_) / elapsed,
                   duration_text(elapsed * (1.0 - work_done) / share).c_str());
  }
  if (terminal_) {
    std::fprintf(stderr, "\r%s\033[K", io::fit_to_columns(line, io::terminal_columns(STDERR_FILENO)).c_str());
    drawn_ = true;
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void ProgressLine::finish() {
  if (drawn_) std::fputs("\r\033[K", stderr);
  drawn_ = false;
}

int write_results(const Results& r, const Battery& battery, const CommandOptions& o, const char* program) {
  std::fputs(results_table(r, battery).c_str(), stdout);
  io::flush_stdout();
  bool ok = true;
  if (!o.json.empty()) ok = write_output(program, "JSON", o.json, results_json(r, battery)) && ok;
  if (!o.report.empty()) ok = write_output(program, "Report", o.report, results_report_html(r, battery)) && ok;
  if (!ok) return kExitFailed;
  for (size_t q = 0; q < r.parts.size(); ++q)
    if (!judge_part(r, q, battery).random()) return kExitFailed;
  return kExitOk;
}

int evaluate_command(const std::vector<std::string>& args, const Battery& battery, const char* program) {
  if (!args.empty() && args[0] == "merge")
    return run_merge(std::vector<std::string>(args.begin() + 1, args.end()), battery, program);
  CommandOptions o;
  std::string error;
  if (!parse_command(args, &o, &error)) return usage(program, error);
  const Parameters& p = o.parameters;
  const std::atomic<bool>* stop = install_stop_handlers();
  if (o.stream) return run_stream(o, program, stop);
  const unsigned threads = sorvex::thread_count(o.threads);
  const Cost cost = run_cost(p, o.shard, o.shards);
  std::fputs(cost_text(p, cost, estimate_time(p, battery, cost), threads, 1).c_str(), o.estimate ? stdout : stderr);
  if (o.estimate) return kExitOk;

  Results results;
  results.reset(p, battery.statistics.size());
  Journal journal;
  if (!o.journal.empty()) {
    uint64_t resumed = 0;
    bool cut = false;
    std::string identity = run_identity(p, battery) + format(" shard=%u/%u", o.shard, o.shards);
    if (!journal.open(o.journal, identity, &results, &resumed, &cut, &error)) {
      std::fprintf(stderr, "%s: journal %s\n", program, error.c_str());
      return kExitFailed;
    }
    if (resumed || cut)
      std::fprintf(stderr, "Journal %s: %llu sequences done%s\n", o.journal.c_str(),
                   static_cast<unsigned long long>(resumed), cut ? "; a damaged last record was cut off and is redone" : "");
  }
  ProgressLine progress(!o.quiet);
  RunOptions run;
  run.threads = threads;
  run.shard = o.shard;
  run.shards = o.shards;
  run.stop = stop;
  run.progress = [&progress](uint64_t done, uint64_t total, double work) { progress.update(done, total, work); };
  if (!o.journal.empty())
    run.finished = [&journal, &battery](size_t part, uint64_t sequence, const double* pv) {
      return journal.append(part, sequence, pv, battery.statistics.size());
    };
  Timing timing;
  const RunResult outcome = run_evaluation(p, battery, run, &results, &timing);
  progress.finish();
  if (outcome == RunResult::NoMemory) {
    std::fprintf(stderr, "%s: the key setup found no memory\n", program);
    return kExitFailed;
  }
  if (outcome == RunResult::JournalFailed) {
    std::fprintf(stderr, "%s: cannot append to the journal %s: %s\n", program, o.journal.c_str(), std::strerror(errno));
    return kExitFailed;
  }
  if (outcome == RunResult::Stopped) {
    std::fprintf(stderr, "%s: stopped after %llu of %llu sequences%s\n", program,
                 static_cast<unsigned long long>(results.done()), static_cast<unsigned long long>(cost.sequences),
                 o.journal.empty() ? "; nothing written (with --journal FILE a rerun resumes)"
                                   : "; the journal keeps them, a rerun with it resumes");
    return kExitStopped;
  }
  std::fputs(timing_text(timing, 1).c_str(), stderr);
  if (o.sharded) {
    std::string identity;
    return write_output(program, "Shard", o.json, shard_json(results, battery, o.shard, o.shards)) ? kExitOk
                                                                                                 : kExitFailed;
  }
  return write_results(results, battery, o, program);
}

}  // namespace evaluation
