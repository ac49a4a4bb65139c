// The status channel's two ends: order, the end of the sender, and what
// replacing or dropping an end means for the other.
#include "morv_update/status_channel.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace morv_update {
namespace {

TEST(StatusChannelTest, DeliversInOrderAcrossThreadsThenFinishes) {
  auto [sender, receiver] = make_status_channel();
  std::thread producer([s = std::move(sender)]() mutable {
    for (std::uint64_t i = 1; i <= 100; ++i) s.send(UpdateStatus::Downloading{"0.3.0", i, 100});
  });
  producer.join();
  for (std::uint64_t i = 1; i <= 100; ++i) {
    EXPECT_EQ(receiver.try_receive(),
              std::optional<UpdateStatus>(UpdateStatus::Downloading{"0.3.0", i, 100}));
  }
  EXPECT_TRUE(receiver.finished()) << "sender gone and nothing left";
}

TEST(StatusChannelTest, ReplacingAnEndClosesItsOldChannel) {
  auto [sender, receiver] = make_status_channel();
  auto [other_sender, other_receiver] = make_status_channel();
  receiver = std::move(other_receiver);
  EXPECT_FALSE(sender.send(UpdateStatus::Checking{})) << "nobody reads the first channel any more";
  EXPECT_TRUE(other_sender.send(UpdateStatus::Checking{}));

  auto [third_sender, third_receiver] = make_status_channel();
  third_sender = std::move(other_sender);
  EXPECT_TRUE(third_receiver.finished()) << "its sender was replaced";
  EXPECT_EQ(receiver.try_receive(), std::optional<UpdateStatus>(UpdateStatus::Checking{}));
  EXPECT_FALSE(receiver.finished()) << "the moved sender still feeds it";
}

}  // namespace
}  // namespace morv_update
