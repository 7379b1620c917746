// SPDX-License-Identifier: BSD-2-Clause
// The evaluation subsystem with a small battery of its own: the inputs of the
// categories, the derived blocks against the ciphers called directly, and
// results that do not depend on threads, shards, journals or stops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cipher/aes.h"
#include "core/tarnix.h"
#include "core/tarnix_forms.h"
#include "evaluation/battery.h"
#include "evaluation/evaluation.h"
#include "evaluation/inputs.h"
#include "evaluation/options.h"
#include "evaluation/output.h"

namespace {

using namespace evaluation;

// A digest of the whole sequence as a p-value in [0, 1), so that any changed
// block shows; the first byte; and one that applies only from 1024 bits on.
uint64_t fnv(const uint8_t* bytes, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

double digest_p(const uint8_t* bytes, size_t n) { return static_cast<double>(fnv(bytes, n) >> 11) / 9007199254740992.0; }

const Battery& fake_battery() {
  static const Battery battery = [] {
    Battery b;
    b.name = "fake";
    b.statistics = {{"Digest", ""}, {"FirstByte", ""}, {"Long", "last"}};
    b.workspace = [](size_t) { return std::make_unique<BatteryWorkspace>(); };
    b.run = [](const uint8_t* bytes, size_t bits, BatteryWorkspace*, double* p) {
      p[0] = digest_p(bytes, bits / 8);
      p[1] = (bytes[0] + 0.5) / 256.0;
      p[2] = bits >= 1024 ? (bytes[bits / 8 - 1] + 0.5) / 256.0 : NAN;
    };
    b.summarise = [](size_t index, const std::vector<double>& p) {
      Summary s;
      s.test = index == 0 ? "Digest" : index == 1 ? "FirstByte" : "Long";
      s.statistic = index == 2 ? "last" : "";
      s.sequences = p.size();
      for (double v : p) {
        if (std::isnan(v)) continue;
        ++s.applicable;
        if (v >= 0.01) ++s.passed;
        ++s.bins[std::min(9, static_cast<int>(v * 10))];
      }
      s.proportion = s.applicable ? static_cast<double>(s.passed) / s.applicable : NAN;
      s.proportion_min = 0.9;
      s.proportion_max = 1.0;
      s.proportion_ok = s.applicable == 0 || s.proportion >= 0.9;
      s.uniformity_p = NAN;
      return s;
    };
    b.histogram_svg = [](const Summary&) { return std::string("<svg/>"); };
    return b;
  }();
  return battery;
}

Parameters tiny(uint64_t seed = 7) {
  Parameters p;
  p.seed = seed;
  p.sequences = 4;
  p.bits = 512;  // 4 blocks per sequence
  return p;
}

std::string run_json(const Parameters& p, unsigned threads, Results* out = nullptr) {
  Results r;
  r.reset(p, fake_battery().statistics.size());
  RunOptions o;
  o.threads = threads;
  EXPECT_EQ(run_evaluation(p, fake_battery(), o, &r, nullptr), RunResult::Done);
  if (out) *out = r;
  return results_json(r, fake_battery());
}

void flip(uint8_t* b, unsigned bit) { b[bit >> 3] ^= static_cast<uint8_t>(0x80u >> (bit & 7)); }

TEST(EvaluationInputs, LowDensityListsInOrderWithAUniformSubsetWhenTooMany) {
  const InputGenerator gen(1);
  const std::vector<LowDensityInput> full = low_density_inputs(gen, 6, 128, 8257);
  ASSERT_EQ(full.size(), 8257u);
  EXPECT_EQ(full[0].bit[0], -1);
  EXPECT_EQ(full[1].bit[0], 0);
  EXPECT_EQ(full[128].bit[0], 127);
  EXPECT_EQ(full[129].bit[0], 0);
  EXPECT_EQ(full[129].bit[1], 1);
  EXPECT_EQ(full[8256].bit[0], 126);
  EXPECT_EQ(full[8256].bit[1], 127);

  // 256-bit keys: all 32,640 pairs do not fit; a subset, the same for a seed.
  const std::vector<LowDensityInput> part = low_density_inputs(gen, 7, 256, 8257);
  ASSERT_EQ(part.size(), 8257u);
  std::set<std::pair<int, int>> pairs;
  for (size_t i = 257; i < part.size(); ++i) {
    ASSERT_LT(part[i].bit[0], part[i].bit[1]);
    ASSERT_LT(part[i].bit[1], 256);
    if (i > 257) {
      ASSERT_LT(std::make_pair(part[i - 1].bit[0], part[i - 1].bit[1]), std::make_pair(part[i].bit[0], part[i].bit[1]));
    }
    pairs.insert({part[i].bit[0], part[i].bit[1]});
  }
  EXPECT_EQ(pairs.size(), 8000u);
  // Both halves of the range are drawn from (not only the first pairs).
  EXPECT_LT(part[257].bit[0], 16);
  EXPECT_GT(part.back().bit[0], 240);
  const std::vector<LowDensityInput> again = low_density_inputs(InputGenerator(1), 7, 256, 8257);
  const std::vector<LowDensityInput> other = low_density_inputs(InputGenerator(2), 7, 256, 8257);
  bool same = true, differs = false;
  for (size_t i = 0; i < part.size(); ++i) {
    same = same && again[i].bit[0] == part[i].bit[0] && again[i].bit[1] == part[i].bit[1];
    differs = differs || other[i].bit[0] != part[i].bit[0] || other[i].bit[1] != part[i].bit[1];
  }
  EXPECT_TRUE(same);
  EXPECT_TRUE(differs);

  const std::vector<LowDensityInput> short_list = low_density_inputs(gen, 6, 128, 10);
  ASSERT_EQ(short_list.size(), 10u);
  EXPECT_EQ(short_list[9].bit[0], 8);
}

// AES-128 of one block (in and out may be the same), and out ^= other.
void aes128(const uint8_t* key, const uint8_t* in, uint8_t* out) {
  AES_CTX aes;
  aes_key_setup(&aes, key, 128);
  std::memmove(out, in, 16);
  aes_encrypt(&aes, out);
}

void xor16(uint8_t* out, const uint8_t* other) {
  for (int i = 0; i < 16; ++i) out[i] ^= other[i];
}

// Category blocks of AES-128 against AES called directly on the generator's inputs.
TEST(EvaluationSequences, AesBlocksAreTheCategoriesDefinitions) {
  Parameters p = tiny();
  p.bits = 128 * 130;  // key avalanche: one whole group of 128 flips and two of the next
  const InputGenerator gen(p.seed);
  const uint64_t seq = 2;
  for (unsigned c = 1; c <= 9; ++c) {
    SCOPED_TRACE(c);
    Parameters one = p;
    one.categories = {c};
    const Part part = run_parts(one)[1];
    ASSERT_EQ(part.cipher, Cipher::Aes);
    std::vector<uint8_t> blocks(part.blocks * 16);
    ASSERT_TRUE(make_sequence(p, part, seq, blocks.data()));
    const std::vector<LowDensityInput> low = low_density_inputs(gen, c, 128, part.blocks);
    uint8_t key[16], plain[16], expect[16], other[16], chain[16] = {};
    for (uint64_t j = 0; j < part.blocks; ++j) {
      switch (c) {
        case 1:
        case 2: {
          // E of the base key (or plaintext) XOR E with one of its bits flipped.
          uint8_t* base = c == 1 ? key : plain;
          std::memset(key, 0, 16);
          std::memset(plain, 0, 16);
          gen.value(c, c == 1 ? Purpose::Key : Purpose::Plaintext, seq, j / 128, base, 16);
          aes128(key, plain, other);
          flip(base, static_cast<unsigned>(j % 128));
          aes128(key, plain, expect);
          xor16(expect, other);
          break;
        }
        case 3:
          gen.value(3, Purpose::Key, seq, 0, key, 16);
          gen.value(3, Purpose::Plaintext, kSharedSequence, j, plain, 16);
          aes128(key, plain, expect);
          xor16(expect, plain);
          break;
        case 4:
          gen.value(4, Purpose::Key, seq, 0, key, 16);
          aes128(key, chain, chain);
          std::memcpy(expect, chain, 16);
          break;
        case 5:
        case 6:
        case 8:
          gen.value(c, Purpose::Key, seq, 0, key, 16);
          if (c == 5) gen.value(5, Purpose::Plaintext, seq, j, plain, 16);
          else low_density_value(low[j], c == 8, plain, 16);
          aes128(key, plain, expect);
          break;
        default:
          low_density_value(low[j], c == 9, key, 16);
          gen.value(c, Purpose::Plaintext, seq, 0, plain, 16);
          aes128(key, plain, expect);
      }
      ASSERT_EQ(std::memcmp(&blocks[16 * j], expect, 16), 0) << "block " << j;
    }
  }
}

// The cipher's E in each form; the chained form starts a fresh chain at
// block 0 for every block.
TEST(EvaluationSequences, SorvexBlocksUseTheFormsE) {
  for (TARNIX_FORM form : TARNIX_FORMS) {
    SCOPED_TRACE(TARNIX_form_name(form));
    Parameters p = tiny();
    p.form = form;
    p.bits = 128 * 3;
    p.key_bits = 192;
    p.categories = {5};
    const Part part = run_parts(p)[0];
    std::vector<uint8_t> blocks(part.blocks * 16);
    ASSERT_TRUE(make_sequence(p, part, 1, blocks.data()));
    const InputGenerator gen(p.seed);
    uint8_t key[24], in[16], out[16];
    gen.value(5, Purpose::Key, 1, 0, key, 24);
    TARNIX_CTX ctx{};
    ASSERT_EQ(TARNIX_key_setup(key, &ctx, 192, p.complexity), 0);
    for (uint64_t j = 0; j < part.blocks; ++j) {
      gen.value(5, Purpose::Plaintext, 1, j, in, 16);
      if (form == TARNIX_FORM::Chained) TARNIX_CBC_start(&ctx, 0);
      TARNIX_form_encrypt(form)(&ctx, in, out);
      EXPECT_EQ(std::memcmp(&blocks[16 * j], out, 16), 0) << "block " << j;
    }
    TARNIX_release_key(&ctx);
  }
}

TEST(EvaluationCost, CountsKeySetupsAsTheCategoriesShareThem) {
  Parameters p;
  const Cost all = run_cost(p);
  EXPECT_EQ(all.sequences, 2u * (384 + 384 + 128 + 300 + 128 * 5));
  // Key avalanche: 129 setups per 128 blocks; plaintext avalanche: one key;
  // low- and high-density keys: 8257 keys each set up once; the rest one per sequence.
  EXPECT_EQ(all.sorvex_key_setups, 384u * 64 * 129 + 1 + 128 + 300 + 128 + 128 + 8257 + 128 + 8257);
  EXPECT_EQ(all.aes_key_setups, all.sorvex_key_setups);
  const Cost a = run_cost(p, 0, 2), b = run_cost(p, 1, 2);
  EXPECT_EQ(a.sequences + b.sequences, all.sequences);
  EXPECT_EQ(a.bits + b.bits, all.bits);
}

TEST(EvaluationCommandLine, ValuesInlineOrNextAndEachRefusalNamesItsOption) {
  // Either value form; the preset first whatever its place, explicit sizes over it.
  CommandOptions o;
  std::string error;
  ASSERT_TRUE(parse_command({"--seed=7", "--sequences", "3", "--preset=quick", "--categories=9,low-density-plaintext",
                             "--shard", "1/4", "--json=x.json", "-q", "--form", "cbc", "--key-bits=256"},
                            &o, &error))
      << error;
  EXPECT_EQ(o.parameters.seed, 7u);
  EXPECT_EQ(o.parameters.sequences, 3u);
  EXPECT_EQ(o.parameters.bits, quick_preset().bits);
  EXPECT_EQ(o.parameters.categories, (std::vector<unsigned>{6, 9}));
  EXPECT_EQ(o.parameters.form, TARNIX_FORM::Chained);
  EXPECT_EQ(o.parameters.key_bits, 256u);
  EXPECT_TRUE(o.sharded && o.shard == 1 && o.shards == 4 && o.json == "x.json" && o.quiet && !o.estimate);
  const struct {
    std::vector<std::string> args;
    const char* error;
  } wrong[] = {
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "-1"}, "--seed needs a whole number from 0 to"},
      {{"--sequences=0"}, "--sequences needs a whole number from 1 to 1000000, not '0'"},
      {{"--key-bits", "136", "--key-bits=132"}, "--key-bits must be a multiple of 8"},
      {{"--bits", "200"}, "--bits must be a multiple of 128"},
      {{"--json="}, "--json needs a FILE"},
      {{"--report"}, "--report needs a FILE"},
      {{"--categories", "2,1,2"}, "category 2 named twice"},
      {{"--categories", "1,,2"}, "unknown category ''"},
      {{"--stream", "ten"}, "unknown category 'ten'"},
      {{"--cipher", "des"}, "unknown cipher 'des'"},
      {{"--preset", "slow"}, "unknown preset 'slow'"},
      {{"--estimate=yes"}, "unknown option '--estimate=yes'"},
      {{"--shard", "2/2", "--json", "x"}, "--shard needs I/N"},
      {{"--shard", "0/2"}, "--shard needs --json FILE"},
      {{"--shard", "0/2", "--json", "x", "--report", "r.html"}, "a shard writes no report"},
  };
  for (const auto& row : wrong) {
    CommandOptions refused;
    error.clear();
    EXPECT_FALSE(parse_command(row.args, &refused, &error)) << row.error;
    EXPECT_EQ(error.find(row.error), 0u) << row.error << ": " << error;
  }
}

TEST(EvaluationRun, SameResultsOnAnyThreadCountAndEachSequenceMadeAlone) {
  const Parameters p = tiny();
  Results r;
  const std::string one = run_json(p, 1, &r);
  EXPECT_EQ(run_json(p, 4), one);
  EXPECT_NE(run_json(tiny(8), 4), one);
  // Every digest p-value is that of the sequence made alone (key setups
  // shared within a category give the same blocks).
  for (size_t q = 0; q < r.parts.size(); ++q) {
    for (uint64_t s = 0; s < r.parts[q].sequences; ++s) {
      std::vector<uint8_t> blocks(r.parts[q].blocks * 16);
      ASSERT_TRUE(make_sequence(p, r.parts[q], s, blocks.data()));
      EXPECT_EQ(r.p_values[q][s * 3], digest_p(blocks.data(), blocks.size())) << q << " " << s;
    }
  }
}

TEST(EvaluationShards, MergeGivesTheOneRunAndRefusesWhatIsNotOneRun) {
  const Parameters p = tiny();
  const std::string whole = run_json(p, 2);
  std::vector<std::string> texts, names;
  for (unsigned i = 0; i < 3; ++i) {
    Results r;
    r.reset(p, 3);
    RunOptions o;
    o.threads = 2;
    o.shard = i;
    o.shards = 3;
    ASSERT_EQ(run_evaluation(p, fake_battery(), o, &r, nullptr), RunResult::Done);
    texts.push_back(shard_json(r, fake_battery(), i, 3));
    names.push_back("shard" + std::to_string(i));
  }
  Results merged;
  std::string reason;
  ASSERT_TRUE(merge_shards(texts, names, fake_battery(), &merged, &reason)) << reason;
  EXPECT_EQ(results_json(merged, fake_battery()), whole);

  struct Case {
    std::vector<size_t> files;
    const char* why;
  };
  for (const Case& c : {Case{{0, 2}, "in none"}, Case{{0, 1, 2, 1}, "twice"}}) {
    std::vector<std::string> t, n;
    for (size_t f : c.files) t.push_back(texts[f]), n.push_back(names[f]);
    Results m;
    EXPECT_FALSE(merge_shards(t, n, fake_battery(), &m, &reason));
    EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
  }
  // A shard of another seed.
  Results other;
  other.reset(tiny(9), 3);
  RunOptions o;
  o.shard = 1;
  o.shards = 3;
  ASSERT_EQ(run_evaluation(tiny(9), fake_battery(), o, &other, nullptr), RunResult::Done);
  Results m;
  EXPECT_FALSE(merge_shards({texts[0], shard_json(other, fake_battery(), 1, 3), texts[2]}, names, fake_battery(), &m,
                            &reason));
  EXPECT_NE(reason.find("another run"), std::string::npos) << reason;
  EXPECT_FALSE(merge_shards({texts[0], "{\"evaluation_shard\": 3"}, names, fake_battery(), &m, &reason));
}

// A results file read back gives the same results; a shard, a truncated
// file or one of another battery is refused with a reason.
TEST(EvaluationOutput, ResultsReadBackFromTheirJson) {
  const Parameters p = tiny();
  Results r;
  const std::string json = run_json(p, 2, &r);
  Results back;
  std::string reason;
  ASSERT_TRUE(results_from_json(json, fake_battery(), &back, &reason)) << reason;
  EXPECT_EQ(results_json(back, fake_battery()), json);
  EXPECT_EQ(results_table(back, fake_battery()), results_table(r, fake_battery()));

  Battery other = fake_battery();
  other.name = "another";
  const struct {
    std::string text;
    const Battery* battery;
    const char* why;
  } cases[] = {{json.substr(0, json.size() / 2), &fake_battery(), "not a JSON document"},
               {shard_json(r, fake_battery(), 0, 1), &fake_battery(), "not the results"},
               {json, &other, "another battery"}};
  for (const auto& c : cases) {
    Results m;
    EXPECT_FALSE(results_from_json(c.text, *c.battery, &m, &reason)) << c.why;
    EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
  }
}

class EvaluationJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/sorvex-evaluation-journal-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
    unlink(path.c_str());
  }
  void TearDown() override { unlink(path.c_str()); }

  // One run on the journal; stops after `stop_after` sequences when given.
  RunResult run(const Parameters& p, Results* r, uint64_t* resumed, bool* cut, uint64_t stop_after = 0) {
    r->reset(p, 3);
    Journal journal;
    std::string reason;
    if (!journal.open(path, run_identity(p, fake_battery()), r, resumed, cut, &reason)) {
      last_reason = reason;
      return RunResult::JournalFailed;
    }
    std::atomic<bool> stop{false};
    RunOptions o;
    o.threads = 3;
    o.stop = &stop;
    uint64_t finished = 0;
    o.finished = [&](size_t part, uint64_t seq, const double* pv) {
      if (stop_after && ++finished >= stop_after) stop = true;
      return journal.append(part, seq, pv, 3);
    };
    return run_evaluation(p, fake_battery(), o, r, nullptr);
  }
  std::string text() {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void write(const std::string& t) { std::ofstream(path, std::ios::binary | std::ios::trunc) << t; }

  std::string path, last_reason;
};

TEST_F(EvaluationJournal, ResumesAfterAStopAndRedoesATornLastRecord) {
  const Parameters p = tiny();
  const std::string whole = run_json(p, 1);
  Results r;
  uint64_t resumed = 0;
  bool cut = false;
  ASSERT_EQ(run(p, &r, &resumed, &cut, 10), RunResult::Stopped);
  EXPECT_EQ(resumed, 0u);
  const uint64_t before = r.done();
  EXPECT_GE(before, 10u);
  EXPECT_LT(before, r.parts.size() * 4);
  ASSERT_EQ(run(p, &r, &resumed, &cut), RunResult::Done);
  EXPECT_EQ(resumed, before);
  EXPECT_FALSE(cut);
  EXPECT_EQ(results_json(r, fake_battery()), whole);

  // A crash in the middle of the last record: cut off and redone.
  const std::string complete = text();
  for (size_t chop : {size_t{1}, size_t{12}}) {
    write(complete.substr(0, complete.size() - chop));
    ASSERT_EQ(run(p, &r, &resumed, &cut), RunResult::Done);
    EXPECT_TRUE(cut);
    EXPECT_EQ(resumed, r.parts.size() * 4 - 1);
    EXPECT_EQ(results_json(r, fake_battery()), whole);
    EXPECT_EQ(text(), complete);
  }
  // A changed digit that keeps the line whole: the checksum finds it.
  std::string changed = complete;
  // The last digit of the last record's first p-value ("R part sequence p ...").
  size_t digit = changed.rfind('\n', changed.size() - 2) + 1;
  for (int spaces = 0; spaces < 4; ++digit) spaces += changed[digit] == ' ';
  digit -= 2;
  ASSERT_TRUE(changed[digit] >= '0' && changed[digit] <= '9') << changed.substr(digit - 10, 20);
  changed[digit] = changed[digit] == '1' ? '2' : '1';
  write(changed);
  ASSERT_EQ(run(p, &r, &resumed, &cut), RunResult::Done);
  EXPECT_TRUE(cut);
  EXPECT_EQ(results_json(r, fake_battery()), whole);
}

TEST_F(EvaluationJournal, RefusesDamageBeforeTheEndAndAnotherRunsJournal) {
  const Parameters p = tiny();
  Results r;
  uint64_t resumed = 0;
  bool cut = false;
  ASSERT_EQ(run(p, &r, &resumed, &cut), RunResult::Done);
  const std::string complete = text();
  std::string damaged = complete;
  const size_t second = damaged.find('\n', damaged.find('\n') + 1) + 1;  // the second record
  damaged[second + 8] ^= 1;
  write(damaged);
  EXPECT_EQ(run(p, &r, &resumed, &cut), RunResult::JournalFailed);
  EXPECT_NE(last_reason.find("damaged"), std::string::npos) << last_reason;
  EXPECT_EQ(text(), damaged);
  write(complete);
  EXPECT_EQ(run(tiny(8), &r, &resumed, &cut), RunResult::JournalFailed);
  EXPECT_NE(last_reason.find("another run"), std::string::npos) << last_reason;
  EXPECT_EQ(text(), complete);
}

TEST(EvaluationOutput, HistogramsPoolEachTestsStatistics) {
  // Tests of one, two and three statistics; a test's statistics stand together.
  std::vector<Summary> summaries;
  for (const char* test : {"Frequency", "Serial", "Serial", "Excursions", "Excursions", "Excursions"}) {
    Summary s;
    s.test = test;
    s.applicable = summaries.size() + 1;
    s.bins[summaries.size()] = 2;
    summaries.push_back(s);
  }
  const std::vector<PooledTest> pooled = pool_by_test(summaries);
  ASSERT_EQ(pooled.size(), 3u);
  const struct {
    const char* test;
    size_t statistics, applicable;
    std::vector<unsigned> bins;
  } expect[] = {{"Frequency", 1, 1, {2, 0, 0, 0, 0, 0}},
                {"Serial", 2, 2 + 3, {0, 2, 2, 0, 0, 0}},
                {"Excursions", 3, 4 + 5 + 6, {0, 0, 0, 2, 2, 2}}};
  for (size_t t = 0; t < 3; ++t) {
    EXPECT_EQ(pooled[t].pooled.test, expect[t].test);
    EXPECT_EQ(pooled[t].statistics, expect[t].statistics);
    EXPECT_EQ(pooled[t].pooled.applicable, expect[t].applicable);
    EXPECT_EQ(std::vector<unsigned>(pooled[t].pooled.bins, pooled[t].pooled.bins + 6), expect[t].bins);
  }
  EXPECT_TRUE(pool_by_test({}).empty());
}

TEST(EvaluationOutput, TableAndJudgementCountStatisticsOutsideTheirRange) {
  Parameters p = tiny();
  p.sequences = 40;  // enough that random data is almost never outside
  Results r;
  run_json(p, 2, &r);
  // All p-values of part 0 below alpha: both applicable statistics are out
  // (the third does not apply to 512 bits).
  for (double& v : r.p_values[0])
    if (!std::isnan(v)) v = 0.001;
  const PartJudgement bad = judge_part(r, 0, fake_battery());
  EXPECT_EQ(bad.rejected, 2u);
  EXPECT_FALSE(bad.random());
  EXPECT_TRUE(judge_part(r, 1, fake_battery()).random());
  const std::string table = results_table(r, fake_battery());
  EXPECT_NE(table.find("2 of 3"), std::string::npos) << table;
  EXPECT_NE(table.find("not random"), std::string::npos);
  const std::string json = results_json(r, fake_battery());
  EXPECT_NE(json.find("\"verdict\": \"not random\""), std::string::npos);
  EXPECT_NE(json.find("\"cipher\": \"aes\""), std::string::npos);
  const std::string html = results_report_html(r, fake_battery());
  EXPECT_NE(html.find("id=\"part-9-aes\""), std::string::npos);
}

}  // namespace
