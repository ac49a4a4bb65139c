// The broadcast channel: sends never wait, with or without receivers, and a
// receiver that falls behind loses its oldest values, not the newest.
#include "broadcast.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace morv_runtime {
namespace {

TEST(Broadcast, EveryReceiverGetsEveryValueSentAfterItSubscribed) {
  BroadcastSender<int> sender(4);
  EXPECT_EQ(sender.send(1), 0u);  // nobody listens: dropped, no error
  auto first = sender.subscribe();
  EXPECT_EQ(sender.send(2), 1u);
  auto second = sender.subscribe();
  EXPECT_EQ(sender.send(3), 2u);
  EXPECT_EQ(first.drain(), (std::vector<int>{2, 3}));
  EXPECT_EQ(second.try_recv(), 3);
  EXPECT_EQ(second.try_recv(), std::nullopt);
}

TEST(Broadcast, LaggingReceiverKeepsTheNewestCapacityValues) {
  BroadcastSender<int> sender(256);
  auto receiver = sender.subscribe();
  for (int i = 0; i < 300; ++i) sender.send(i);
  auto values = receiver.drain();
  ASSERT_EQ(values.size(), 256u);
  EXPECT_EQ(values.front(), 44);
  EXPECT_EQ(values.back(), 299);
  EXPECT_EQ(receiver.lagged(), 44u);
}

TEST(Broadcast, DroppedReceiverIsForgotten) {
  BroadcastSender<int> sender(2);
  { auto gone = sender.subscribe(); }
  EXPECT_EQ(sender.send(1), 0u);
}

TEST(Broadcast, SendersOnSeveralThreadsLoseNothingWithinCapacity) {
  BroadcastSender<int> sender(1000);
  auto receiver = sender.subscribe();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) sender.send(t * 1000 + i);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(receiver.drain().size(), 800u);
}

}  // namespace
}  // namespace morv_runtime
