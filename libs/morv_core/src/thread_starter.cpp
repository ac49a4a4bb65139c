// Real thread start: a std::thread that names itself first.
#include "morv_core/thread_starter.hpp"

#include <system_error>

namespace morv_core {
namespace {

class RealThreadStarter final : public ThreadStarter {
 public:
  std::expected<std::thread, std::string> start(const std::string& name,
                                                std::function<void()> body) override {
    try {
      return std::thread([name, body = std::move(body)] {
        name_current_thread(name);
        body();
      });
    } catch (const std::system_error& e) {
      return std::unexpected(std::string(e.what()));
    }
  }
};

}  // namespace

std::shared_ptr<ThreadStarter> real_thread_starter() {
  static const auto starter = std::make_shared<RealThreadStarter>();
  return starter;
}

}  // namespace morv_core
