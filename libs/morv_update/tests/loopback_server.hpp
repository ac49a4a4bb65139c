// A loopback HTTP or HTTPS server for one test, on a free port of
// 127.0.0.1, stopped when the object goes. Handlers run on the server's
// own threads; `requests()` counts every request it saw.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "morv_testing/temp_dir.hpp"

namespace morv_update::testing {

// A throwaway certificate authority and a server certificate it signed for
// 127.0.0.1, made with the openssl tool in a temporary directory.
class TestCertificates {
 public:
  TestCertificates() {
    const std::string d = dir_.path().string();
    const std::string script =
        "cd '" + d +
        "' && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=morv-test-ca "
        "-keyout ca.key -out ca.pem 2>/dev/null"
        " && openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key "
        "-out server.csr 2>/dev/null"
        " && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
        "-extfile ext.cnf -out server.pem 2>/dev/null";
    ok_ = std::system(script.c_str()) == 0;
  }
  bool ok() const { return ok_; }
  std::filesystem::path ca() const { return dir_ / "ca.pem"; }
  std::filesystem::path cert() const { return dir_ / "server.pem"; }
  std::filesystem::path key() const { return dir_ / "server.key"; }

 private:
  morv_testing::TempDir dir_{"morv-test-ca"};
  bool ok_ = false;
};

// One CA for the whole test program: making it takes several openssl runs.
inline const TestCertificates& shared_certificates() {
  static const TestCertificates certs;
  return certs;
}

// A pause a handler waits in until the test releases it (or `limit` has
// passed), so that no test sits out a server's stall. Declare it after the
// server: it is then released before the server stops.
class Stall {
 public:
  ~Stall() { release(); }
  void wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    released_cv_.wait_for(lock, limit, [this] { return released_; });
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    released_cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;  // guarded by mutex_
};

class LoopbackServer {
 public:
  // Plain HTTP.
  LoopbackServer() : server_(std::make_unique<httplib::Server>()) { count_requests(); }
  // HTTPS with the given certificate.
  explicit LoopbackServer(const TestCertificates& certs)
      : server_(std::make_unique<httplib::SSLServer>(certs.cert().c_str(), certs.key().c_str())),
        scheme_("https") {
    count_requests();
  }
  ~LoopbackServer() { stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& routes() { return *server_; }

  // Binds and serves; call after adding the routes.
  void start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket already listens; connections wait in its backlog until
    // the loop runs.
    while (!server_->is_running()) std::this_thread::yield();
  }
  void stop() {
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }

  std::string url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  int requests() const { return requests_.load(); }
  std::string last_user_agent() const {
    std::lock_guard lock(mutex_);
    return user_agent_;
  }

 private:
  void count_requests() {
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      ++requests_;
      std::lock_guard lock(mutex_);
      user_agent_ = req.get_header_value("User-Agent");
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_ = "http";
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::string user_agent_;  // guarded by mutex_
};

}  // namespace morv_update::testing
