// Random scripts and --start values for the parsers: what the fuzz target checks, run
// on a fixed set of inputs in every build.
#include <gtest/gtest.h>

#include <random>

#include "fuzz/sim_script_check.hpp"

namespace hv::sim {
namespace {

// Builds 20000 texts, a tenth of them raw bytes and the rest lines of script words, odd numbers
// and control characters, and hands each to check_script_input. An empty answer is a pass;
// anything else is the problem, printed with the input.
TEST(SimScriptRandomTest, AnyInputGivesCommandsOrAShortCleanMessage) {
  static const char* const words[] = {
      "0",   "1",     "12.5",  "8640000", "8640000.5", "99999999999", ".",      "1.",     "key",  "mouse", "clock",
      "shot", "end",  "F1",    "Enter",   "CtrlBreak", "a",           "#",      "#x",     "+1",   "-1",    "+86400",
      "-99999999999", "+999999999999", "left", "none", "both", "x.png", "-5",  "3",      "\t",   "\r",    "\x01",
      "\x1b[2J", "\xc2\x9b", "\xc3\xa4", "9999-12-31 23:59:59", "1980-01-01 00:00:00", "2000-02-30 10:00:00",
      "\"", "'", "\"a b.png\"", "'#'", "640", "479"};
  // The fixed seed repeats the same inputs on each run with the same standard library.
  std::mt19937 rng(20261223);
  // The distribution includes both ends, hence n - 1; n must be at least 1.
  const auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    if (round % 10 == 0) {
      // Raw bytes.
      const std::size_t n = pick(200);
      for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(pick(256));
    } else {
      const std::size_t lines = 1 + pick(6);
      for (std::size_t l = 0; l < lines; ++l) {
        const std::size_t n = 1 + pick(5);
        // One time in eight the space is left out, which glues two words together.
        for (std::size_t w = 0; w < n; ++w) text += std::string(words[pick(std::size(words))]) + (pick(8) ? " " : "");
        text += pick(10) ? "\n" : "";
      }
    }
    const std::string problem = check_script_input(text);
    ASSERT_TRUE(problem.empty()) << problem << "\ninput: " << in_quotes(text);
  }
}

}  // namespace
}  // namespace hv::sim
