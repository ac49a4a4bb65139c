// Real thread start: a std::thread that names itself first.
#include "morv_pty/thread_starter.hpp"

#include <pthread.h>

#include <system_error>

namespace morv_pty {
namespace {

class RealThreadStarter final : public ThreadStarter {
 public:
  std::expected<std::thread, std::string> start(const std::string& name,
                                                std::function<void()> body) override {
    try {
      return std::thread([short_name = name.substr(0, 15), body = std::move(body)] {
#if defined(__APPLE__)
        pthread_setname_np(short_name.c_str());
#else
        pthread_setname_np(pthread_self(), short_name.c_str());
#endif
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

}  // namespace morv_pty
