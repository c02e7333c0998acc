#include <gtest/gtest.h>

#include "seam/pc_keys.hpp"
#include "sim_fixture.hpp"

namespace hv::test {
namespace {

using KeyboardTest = SimTest;

TEST_F(KeyboardTest, EmptyQueueGivesEmptyTextAtOnce) {
  const auto t0 = host.now();
  EXPECT_EQ(read_key(), "");
  EXPECT_LE(host.now() - t0, 1'000'000);  // one yield, no wait
}

TEST_F(KeyboardTest, KeysComeBackOldestFirstThenEmpty) {
  type('a', 30);
  type(132, 40);  // ä
  type(13, 28);
  EXPECT_EQ(read_key(), "a");
  EXPECT_EQ(read_key(), "\x84");
  EXPECT_EQ(read_key(), "\r");
  EXPECT_EQ(read_key(), "");
}

TEST_F(KeyboardTest, ExtendedKeyIsCodeZeroAndScanCode) {
  type(0, scan::f1);
  const std::string k = read_key();
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0], '\0');
  EXPECT_EQ(static_cast<unsigned char>(k[1]), 59);
}

TEST_F(KeyboardTest, TitleLoopWaitsWithoutSpinning) {
  // A loop that polls until a key comes must let the host sleep, not spin.
  host.key_at(SimHost::ns(30), 'x', 45);
  std::string k;
  int polls = 0;
  while ((k = read_key()).empty()) ++polls;
  EXPECT_EQ(k, "x");
  EXPECT_LT(polls, 5);
  EXPECT_GE(host.blocking_yields(), 1u);
}

// A key that a pause or a tone took into the queue is returned at once, though
// nothing was drawn since the last empty poll.
TEST_F(KeyboardTest, KeyQueuedByAPauseOrToneIsReadWithoutWaiting) {
  for (const bool tone : {false, true}) {
    new_host();
    attach_host(host);
    EXPECT_EQ(read_key(), "");  // an empty poll: the next may be idle
    host.key_at(host.now() + SimHost::ns(0.06), 'a', 30);
    host.key_at(SimHost::ns(100), 'b', 48);  // what an idle poll would wait for
    if (tone) {
      sound(420, 3);
    } else {
      pause(3);
    }
    ASSERT_EQ(machine().keys.size(), 1u);
    const auto t0 = host.now();
    EXPECT_EQ(read_key(), "a") << (tone ? "tone" : "pause");
    EXPECT_LE(host.now() - t0, 1'000'000) << (tone ? "tone" : "pause");
    EXPECT_EQ(host.blocking_yields(), 0u) << (tone ? "tone" : "pause");
  }
}

}  // namespace
}  // namespace hv::test
