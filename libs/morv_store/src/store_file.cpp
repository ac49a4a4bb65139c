// Opening the state file (with migration), the lock and re-read around
// every change, and saving atomically.
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>

#include "data_dir.hpp"
#include "leftover_temporaries.hpp"
#include "state_file.hpp"
#include "state_format.hpp"
#include "store_locked.hpp"

namespace morv_store {
namespace {

constexpr std::string_view kStateFileName = "state.json";
// How often a poll looks at the file that its watch reports nothing for.
constexpr auto kLookInterval = std::chrono::seconds(1);

// ".{name}.tmp-{pid}-{nanoseconds}" beside the state file: unique per
// process and instant, so concurrent writers never share a temporary.
std::filesystem::path temporary_path(const std::filesystem::path& path) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const auto nanos = since_epoch < 0 ? 0 : static_cast<unsigned long long>(since_epoch);
  return path.parent_path() / fmt::format("{}{}-{}", temporary_prefix(path), ::getpid(), nanos);
}

}  // namespace

std::filesystem::path Store::data_dir() { return application_data_dir(); }

StoreResult<Store> Store::open_default() { return open(data_dir() / kStateFileName); }

StoreResult<Store> Store::open(std::filesystem::path path, StoreDeps deps) {
  if (auto made = create_private_directories(path.parent_path()); !made) {
    return std::unexpected(StoreError::io(made.error()));
  }
  remove_leftover_temporaries(path);

  const auto looked_at = deps.clock->wall_now();
  auto read = read_state_file(path, *deps.file_status);
  if (!read) return std::unexpected(read.error());
  if (!*read) return Store(std::move(path), StoreData{}, deps);
  auto loaded = convert_state_text((*read)->text);
  if (!loaded) return std::unexpected(loaded.error());

  Store store(std::move(path), std::move(loaded->data), deps);
  store.remember(std::move((*read)->text), (*read)->identity, looked_at);
  store.file_version_ = loaded->found_version;
  if (store.file_version_ != kSupportedSchema) {
    // Migration by rewrite, unless another process rewrote the file first.
    auto migrated = store.locked([&]() -> StoreResult<void> {
      if (store.file_version_ == kSupportedSchema) return {};
      return store.save();
    });
    if (!migrated) return std::unexpected(migrated.error());
  }
  return store;
}

StoreResult<void> Store::take_lock(std::optional<StateLock>& lock) const {
  if (auto made = create_private_directories(path_.parent_path()); !made) {
    return std::unexpected(StoreError::io(made.error()));
  }
  auto acquired =
      StateLock::acquire(path_, LockWait{deps_.lock_wait, *deps_.clock, *deps_.file_status});
  if (!acquired) return std::unexpected(acquired.error());
  lock.emplace(std::move(*acquired));
  return {};
}

void Store::remember(std::string text, std::optional<FileIdentity> identity,
                     std::chrono::system_clock::time_point looked_at) const {
  text_ = std::move(text);
  identity_ = identity;
  looked_at_ = looked_at;
}

bool Store::file_replaced() const {
  // The watch is made at the first poll, which looks at the file anyway,
  // and asked before any look, so that whatever happens after the look is
  // reported to the next poll.
  bool reported = true;
  if (!watch_asked_) {
    watch_asked_ = true;
    watch_ = deps_.file_watcher->watch(path_);
  } else if (watch_ != nullptr) {
    reported = watch_->maybe_changed();
  }
  const auto now = deps_.clock->steady_now();
  if (!reported && now < next_look_ && identity_ && identity_->settled_before(looked_at_)) {
    return false;
  }
  const bool replaced = look_replaced();
  // A replaced file stays so until it is read: the next poll looks again.
  next_look_ = replaced ? now : now + kLookInterval;
  return replaced;
}

bool Store::look_replaced() const {
  const auto looked_at = deps_.clock->wall_now();
  auto current = identify_state_file(path_, *deps_.file_status);
  if (!current || !*current) return false;
  if (identity_ != **current) return true;
  if (identity_->settled_before(looked_at_)) return false;
  // The same identity, but too recent to rule out a version of the same
  // size saved within the file system's tick: only the bytes can tell.
  auto read = read_state_file(path_, *deps_.file_status);
  if (!read) return true;  // for `reread` to report
  if (!*read) return false;
  if (!text_ || (*read)->text != *text_) return true;
  identity_ = (*read)->identity;
  looked_at_ = looked_at;
  return false;
}

StoreResult<bool> Store::reread() {
  const auto looked_at = deps_.clock->wall_now();
  auto read = read_state_file(path_, *deps_.file_status);
  if (!read) return std::unexpected(read.error());
  // A file removed behind our back: what memory holds is all there is, and
  // the save recreates the file from it.
  if (!*read) return false;
  if (text_ && (*read)->text == *text_) {
    identity_ = (*read)->identity;
    looked_at_ = looked_at;
    return false;
  }
  auto loaded = convert_state_text((*read)->text);
  if (!loaded) return std::unexpected(loaded.error());
  data_ = std::move(loaded->data);
  file_version_ = loaded->found_version;
  remember(std::move((*read)->text), (*read)->identity, looked_at);
  ++reads_;
  return true;
}

StoreResult<void> Store::save() const {
  if (lock_depth_ > 0) return write_file();
  std::optional<StateLock> lock;
  if (auto taken = take_lock(lock); !taken) return std::unexpected(taken.error());
  return write_file();
}

StoreResult<void> Store::write_file() const {
  if (auto made = create_private_directories(path_.parent_path()); !made) {
    return std::unexpected(StoreError::io(made.error()));
  }
  auto text = write_state_text(data_);
  if (!text) return std::unexpected(StoreError::json(text.error()));

  morv_core::DurableWriteOptions options;
  options.mode = 0600;  // proxy settings may carry credentials
  options.temp_path = temporary_path(path_);
  options.owner = state_file_owner(path_);
  // After a failed write the store keeps the bytes of the file it knew.
  // When only the directory flush failed, the new file is already in place
  // while the caller puts its memory back; the bytes then differ and the
  // next change re-reads what the file holds.
  if (auto written = morv_core::write_file_durably(path_, *text, options, *deps_.file_ops);
      !written) {
    return std::unexpected(StoreError::io(written.error()));
  }
  const auto looked_at = deps_.clock->wall_now();
  auto current = identify_state_file(path_, *deps_.file_status);
  remember(std::move(*text), current ? *current : std::nullopt, looked_at);
  file_version_ = kSupportedSchema;
  return {};
}

std::filesystem::path Store::event_dir() const {
  std::filesystem::path parent = path_.parent_path();
  if (parent.empty()) parent = ".";
  return parent / "provider-events";
}

std::filesystem::path Store::instance_turn_event_path(const morv_core::AgentInstanceId& id,
                                                      std::uint64_t generation) const {
  return event_dir() / fmt::format("agent-{}-{}.turn", id, generation);
}

std::filesystem::path Store::instance_provider_event_path(const morv_core::AgentInstanceId& id,
                                                          std::uint64_t generation) const {
  return event_dir() / fmt::format("agent-{}-{}.json", id, generation);
}

std::filesystem::path Store::turn_event_path(const morv_core::ThreadId& id,
                                             std::uint64_t generation) const {
  return event_dir() / fmt::format("{}-{}.turn", id, generation);
}

std::filesystem::path Store::provider_event_path(const morv_core::ThreadId& id,
                                                 std::uint64_t generation) const {
  return event_dir() / fmt::format("{}-{}.json", id, generation);
}

}  // namespace morv_store
