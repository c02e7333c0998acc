/*
 * Checks how a run ends, from two sides. run_probe starts the probe executable through a shell
 * pipe and gives back its exit code and standard output, so these endings are seen on a real
 * process. The restart case runs inside the test itself: its entry counts its starts and gathers
 * the keys in variables that outlive a restart.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "sim_fixture.hpp"

namespace hv::test {
namespace {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
};

ProcessResult run_probe(const std::string& args) {
  ProcessResult r;
  std::FILE* p = popen((std::string(HV_PROBE) + " " + args).c_str(), "r");
  if (p == nullptr) return r;
  char buf[256];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  // Without a normal exit the code stays -1, which no case expects.
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  return r;
}

TEST(ProgramFrameProcess, ExitCodesAndMessages) {
  struct Case {
    const char* args;
    int code;
    const char* out;
  };
  for (const Case c : {Case{"end", 0, ""}, Case{"error 46", 46, "Horavant Runtime Error  046\n"},
                       Case{"error 7", 7, "Horavant Runtime Error  007\n"},
                       Case{"mode", 61, "Horavant Runtime Error  061\n"},
                       Case{"oom", 255, "Out of Memory Error\r\n"}}) {
    const ProcessResult r = run_probe(c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
}

// A program that restarts once from a key poll, then ends.
int starts = 0;
double variable = 0;
std::string keys_seen;

void restarting_entry() {
  ++starts;
  keys_seen += read_key();
  if (starts == 1) {
    variable = 5;
    restart_program();
  }
  keys_seen += "|" + std::to_string(static_cast<int>(variable));
  end_program();
}

TEST(ProgramFrame, RestartResetsVariablesAndKeepsQueuedKeys) {
  SimHost sim;
  InputEvent a;
  a.ch = 'a';
  sim.push(a);
  InputEvent b;
  b.ch = 'b';
  sim.push(b);
  starts = 0;
  keys_seen.clear();
  const int code = run_program(sim, Program{restarting_entry, [] { variable = 0; }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(starts, 2);
  // The first start takes 'a' and restarts before the bar is added; the second takes 'b' and finds
  // variable at 0 again, not 5.
  EXPECT_EQ(keys_seen, "ab|0");
}

}  // namespace
}  // namespace hv::test
