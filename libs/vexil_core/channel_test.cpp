#include "vexil_core/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/threads.h"

namespace vexil_core {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderFromManySenders) {
  auto [tx, rx] = channel<int>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([tx = tx, t] {
      for (int i = 0; i < 1000; ++i) tx.send(t * 1000 + i);
    });
  for (auto& th : threads) th.join();
  std::vector<int> last(4, -1);
  int count = 0;
  while (auto v = rx.try_recv()) {
    int t = *v / 1000;
    EXPECT_GT(*v, last[t]);  // per-sender order is kept
    last[t] = *v;
    ++count;
  }
  EXPECT_EQ(count, 4000);
}

TEST(Channel, EmptyTimeoutAndDisconnect) {
  auto [tx, rx] = channel<int>();
  EXPECT_EQ(rx.try_recv().error(), RecvError::Empty);
  EXPECT_EQ(rx.recv_timeout(10ms).error(), RecvError::Timeout);
  tx.send(5);
  { auto dropped = std::move(tx); }
  // What was sent before the last sender left is still delivered.
  EXPECT_EQ(rx.recv_timeout(10ms).value(), 5);
  EXPECT_EQ(rx.try_recv().error(), RecvError::Disconnected);
  EXPECT_EQ(rx.recv().error(), RecvError::Disconnected);
}

TEST(Channel, SendFailsWhenReceiverIsGone) {
  auto [tx, rx] = channel<int>();
  EXPECT_TRUE(tx.send(1));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send(2));
}

TEST(Channel, RecvWakesOnSendFromAnotherThread) {
  auto [tx, rx] = channel<int>();
  const long receiver = vexil_core::testing::this_thread_id();
  std::thread th([receiver, tx = std::move(tx)] {
    // Sent once the receiver is asleep in recv.
    (void)vexil_core::testing::poll_until(
        [&] { return vexil_core::testing::thread_asleep(receiver); });
    tx.send(42);
  });
  EXPECT_EQ(rx.recv_timeout(5s).value(), 42);
  th.join();
}

}  // namespace
}  // namespace vexil_core
