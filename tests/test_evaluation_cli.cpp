// SPDX-License-Identifier: BSD-2-Clause
// sorvex-cli evaluate and sorvex-evaluate-mpi: a small run made in one go, in
// shards merged again, from a journal with a torn last record and under
// mpirun give the same table, JSON and report byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EvaluateCli : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/sorvex-evaluate-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // Runs `command` through the shell with standard output and error to files.
  int run(const std::string& command) {
    const int status = std::system((command + " >'" + dir + "/out' 2>'" + dir + "/err'").c_str());
    out = read_file(dir + "/out");
    err = read_file(dir + "/err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string cli() const { return std::string("'") + SORVEX_CLI_PATH + "' evaluate"; }

  std::string dir, out, err;
};

// Three sequences of 1024 bits per category: a fraction of a second. So few
// and so short sequences can put parts outside their range (exit status 1):
// every way of making the run must give the same status.
const char kSmall[] = " --sequences 3 --bits 1024 --seed 11 --quiet --threads 2";

TEST_F(EvaluateCli, ShardsMergedAndAJournalResumedGiveTheOneRun) {
  const int status = run(cli() + kSmall + " --json " + dir + "/one.json --report " + dir + "/one.html");
  ASSERT_TRUE(status == 0 || status == 1) << err;
  const std::string table = out, json = read_file(dir + "/one.json"), html = read_file(dir + "/one.html");
  EXPECT_NE(table.find("9 high-density keys"), std::string::npos) << table;
  EXPECT_NE(err.find("Cost: 54 sequences"), std::string::npos) << err;
  EXPECT_NE(json.find("\"categories\": ["), std::string::npos);
  EXPECT_EQ(json.find("threads"), std::string::npos);

  std::string files;
  for (int i = 0; i < 3; ++i) {
    const std::string shard = dir + "/shard" + std::to_string(i) + ".json";
    ASSERT_EQ(run(cli() + kSmall + " --threads 2 --shard " + std::to_string(i) + "/3 --json " + shard), 0) << err;
    files += " " + shard;
  }
  ASSERT_EQ(run(cli() + " merge" + files + " --json " + dir + "/merged.json --report " + dir + "/merged.html"), status)
      << err;
  EXPECT_EQ(out, table);
  EXPECT_EQ(read_file(dir + "/merged.json"), json);
  EXPECT_EQ(read_file(dir + "/merged.html"), html);
  EXPECT_EQ(run(cli() + " merge " + dir + "/shard0.json " + dir + "/shard2.json"), 1);
  EXPECT_NE(err.find("in none of the files"), std::string::npos) << err;

  // A journal whose last record a crash tore: cut off, redone, same result.
  const std::string journal = dir + "/journal";
  ASSERT_EQ(run(cli() + kSmall + " --journal " + journal + " --json " + dir + "/j1.json"), status) << err;
  const std::string full = read_file(journal);
  std::ofstream(journal, std::ios::binary | std::ios::trunc) << full.substr(0, full.size() - 20);
  ASSERT_EQ(run(cli() + kSmall + " --journal " + journal + " --json " + dir + "/j2.json"), status) << err;
  EXPECT_NE(err.find("53 sequences done; a damaged last record was cut off"), std::string::npos) << err;
  EXPECT_EQ(read_file(dir + "/j2.json"), json);
  EXPECT_EQ(out, table);
  EXPECT_EQ(read_file(journal), full);
  // Another seed refuses the journal and leaves it alone.
  EXPECT_EQ(run(cli() + " --sequences 3 --bits 1024 --seed 12 --quiet --journal " + journal), 1);
  EXPECT_NE(err.find("another run"), std::string::npos) << err;
  EXPECT_EQ(read_file(journal), full);
}

// An interrupt stops the run cleanly (status 130, no result written); the
// journal keeps what was done and a rerun with it gives the straight run.
TEST_F(EvaluateCli, AnInterruptStopsAndTheJournalResumes) {
  const std::string args = " --sequences 12 --bits 8192 --categories 1 --seed 5 --quiet --threads 2";
  const int status = run(cli() + args + " --json " + dir + "/straight.json");
  ASSERT_TRUE(status == 0 || status == 1) << err;
  const std::string straight = read_file(dir + "/straight.json");
  const std::string journal = dir + "/journal";
  // The shell starts the run, waits for its first journal record and interrupts it.
  const std::string script = cli() + args + " --journal " + journal + " --json " + dir + "/stopped.json & pid=$!; " +
                             "for i in $(seq 1 600); do [ $(wc -l < " + journal + " 2>/dev/null || echo 0) -ge 2 ] && " +
                             "break; sleep 0.01; done; kill -INT $pid; wait $pid";
  EXPECT_EQ(run("bash -c '" + script + "'"), 130) << err;
  EXPECT_NE(err.find("stopped after"), std::string::npos) << err;
  EXPECT_TRUE(read_file(dir + "/stopped.json").empty());
  ASSERT_EQ(run(cli() + args + " --journal " + journal + " --json " + dir + "/resumed.json"), status) << err;
  EXPECT_NE(err.find("sequences done"), std::string::npos) << err;
  EXPECT_EQ(read_file(dir + "/resumed.json"), straight);
}

TEST_F(EvaluateCli, MpiRanksGiveTheOneProcessRun) {
#ifndef SORVEX_MPI_PATH
  GTEST_SKIP() << "built without MPI (libopenmpi-dev)";
#else
  const int status = run(cli() + kSmall + " --json " + dir + "/one.json");
  ASSERT_TRUE(status == 0 || status == 1) << err;
  const std::string table = out, json = read_file(dir + "/one.json");
  const std::string root = geteuid() == 0 ? " --allow-run-as-root" : "";
  ASSERT_EQ(run(std::string(SORVEX_MPIEXEC) + root + " --oversubscribe -np 3 '" + SORVEX_MPI_PATH + "'" + kSmall +
                " --threads 1 --json " + dir + "/mpi.json"),
            status)
      << err;
  EXPECT_EQ(out, table);
  EXPECT_EQ(read_file(dir + "/mpi.json"), json);
#endif
}

TEST_F(EvaluateCli, EstimateStreamAndWrongCommandLines) {
  ASSERT_EQ(run(cli() + " --preset quick --estimate"), 0) << err;
  EXPECT_EQ(out.find("Cost: 576 sequences"), 0u) << out;
  EXPECT_NE(out.find("Estimate from a short measurement"), std::string::npos);
  // The stream: sequences x bits / 8 bytes, the same each time.
  ASSERT_EQ(run(cli() + " --sequences 2 --bits 256 --stream low-density-keys --cipher aes"), 0) << err;
  EXPECT_EQ(out.size(), 64u);
  const std::string first = out;
  ASSERT_EQ(run(cli() + " --sequences 2 --bits 256 --stream 7 --cipher aes --threads 3"), 0) << err;
  EXPECT_EQ(out, first);
  for (const char* wrong : {" --bits 1000", " --key-bits 129", " --form ecb", " --shard 3/3 --json x",
                            " --shard 0/2", " --categories 1,10", " --frobnicate", " merge"}) {
    EXPECT_EQ(run(cli() + wrong), 2) << wrong;
    EXPECT_FALSE(err.empty()) << wrong;
  }
}

}  // namespace
