// SPDX-License-Identifier: BSD-2-Clause
// The C API of the statistical evaluation.
#include <string>

#include "api/api_internal.h"
#include "common/threads.h"
#include "evaluation/battery.h"
#include "evaluation/evaluation.h"
#include "evaluation/output.h"

extern "C" {

void sorvex_evaluation_defaults(sorvex_evaluation_options* options) {
  if (options == nullptr) return;
  const evaluation::Parameters p;
  *options = sorvex_evaluation_options();
  options->form = SORVEX_FORM_CASCADE;
  options->key_bits = p.key_bits;
  options->complexity = p.complexity;
  options->seed = p.seed;
  options->yardstick = p.yardstick ? 1 : 0;
}

int sorvex_evaluate(const sorvex_evaluation_options* options, unsigned threads, char** json) {
  if (json != nullptr) *json = nullptr;
  auto refuse = [json](const std::string& reason) {
    if (json != nullptr) *json = sorvex_api::copy_out(reason);
    return SORVEX_ERR_ARGUMENT;
  };
  if (options == nullptr) return refuse("no options");
  evaluation::Parameters p = options->quick ? evaluation::quick_preset() : evaluation::Parameters();
  switch (options->form) {
    case SORVEX_FORM_CASCADE: p.form = TARNIX_FORM::Fixed; break;
    case SORVEX_FORM_VAR: p.form = TARNIX_FORM::Variable; break;
    case SORVEX_FORM_CBC: p.form = TARNIX_FORM::Chained; break;
    default: return refuse("unknown form");
  }
  if (options->complexity < SORVEX_MIN_COMPLEXITY || options->complexity > SORVEX_MAX_COMPLEXITY) {
    return refuse("the complexity must be from 256 to 65535");
  }
  if (options->categories >= (1u << evaluation::kCategoryCount)) return refuse("categories are 1 to 9");
  p.key_bits = options->key_bits;
  p.complexity = options->complexity;
  p.seed = options->seed;
  if (options->sequences != 0) p.sequences = options->sequences;
  if (options->bits != 0) p.bits = options->bits;
  if (options->categories != 0) {
    p.categories.clear();
    for (unsigned c = 1; c <= evaluation::kCategoryCount; ++c)
      if (options->categories & (1u << (c - 1))) p.categories.push_back(c);
  }
  p.yardstick = options->yardstick != 0;
  std::string reason;
  if (!evaluation::parameters_valid(p, &reason)) return refuse(reason);

  const evaluation::Battery& battery = evaluation::nist_battery();
  evaluation::Results results;
  results.reset(p, battery.statistics.size());
  evaluation::RunOptions run;
  run.threads = sorvex::thread_count(threads);
  evaluation::Timing timing;
  if (evaluation::run_evaluation(p, battery, run, &results, &timing) != evaluation::RunResult::Done) {
    return SORVEX_ERR_MEMORY;
  }
  if (json != nullptr) {
    *json = sorvex_api::copy_out(evaluation::results_json(results, battery));
    if (*json == nullptr) return SORVEX_ERR_MEMORY;
  }
  return SORVEX_OK;
}

}  // extern "C"
