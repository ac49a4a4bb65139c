// RFC 3339 text for UTC timestamps: the writer's fixed form and a strict
// reader with the relaxations the state file has always accepted, which
// names the reason it refuses a text.
#include "morv_core/time.hpp"

#include <fmt/format.h>

#include "morv_core/utf8.hpp"

namespace morv_core {

using namespace std::chrono;

Timestamp now_utc() { return time_point_cast<nanoseconds>(system_clock::now()); }

std::string format_rfc3339(Timestamp t) {
  // Split off the fraction on the raw count first: the earliest instants
  // overflow when a whole day or second is converted back to nanoseconds.
  const nanoseconds::rep count = t.time_since_epoch().count();
  nanoseconds::rep whole = count / 1'000'000'000;
  long long nanos = count % 1'000'000'000;
  if (nanos < 0) {
    nanos += 1'000'000'000;
    whole -= 1;
  }
  const sys_seconds second{seconds{whole}};
  const auto day = floor<days>(second);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{second - day};
  std::string out =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  hms.hours().count(), hms.minutes().count(), hms.seconds().count());
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0) {
      out += fmt::format(".{:03}", nanos / 1'000'000);
    } else if (nanos % 1'000 == 0) {
      out += fmt::format(".{:06}", nanos / 1'000);
    } else {
      out += fmt::format(".{:09}", nanos);
    }
  }
  out += 'Z';
  return out;
}

namespace {

constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kImpossible = "no possible date and time matching input";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTooLong = "trailing input";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  // Exactly `count` digits. Errors are set on failure.
  bool number(int count, int& value) {
    value = 0;
    for (int k = 0; k < count; ++k) {
      if (at_end()) return fail(kTooShort);
      if (!is_digit(s_[pos_])) return fail(kInvalid);
      value = value * 10 + (s_[pos_++] - '0');
    }
    return true;
  }
  bool literal(char c) {
    if (at_end()) return fail(kTooShort);
    if (s_[pos_] != c) return fail(kInvalid);
    ++pos_;
    return true;
  }
  bool in_range(int value, int lo, int hi) {
    return (value >= lo && value <= hi) || fail(kOutOfRange);
  }
  bool take_if(char c) {
    if (!at_end() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool take_any_case(std::string_view word) {
    if (s_.size() - pos_ < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
      char c = s_[pos_ + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[k]) return false;
    }
    pos_ += word.size();
    return true;
  }
  void skip_white_space() {
    const std::string_view rest = morv_core::trim_start_white_space(s_.substr(pos_));
    pos_ = s_.size() - rest.size();
  }
  bool at_end() const { return pos_ >= s_.size(); }
  char peek() const { return at_end() ? '\0' : s_[pos_]; }
  bool fail(std::string_view error) {
    if (error_.empty()) error_ = error;
    return false;
  }
  std::string_view error() const { return error_; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  std::string_view error_;
};

}  // namespace

std::expected<Timestamp, std::string> read_rfc3339(std::string_view text) {
  Scanner s(text);
  const auto failed = [&] { return std::unexpected(std::string(s.error())); };
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  if (!s.number(4, y) || !s.literal('-') || !s.number(2, mo) || !s.in_range(mo, 1, 12) ||
      !s.literal('-') || !s.number(2, d) || !s.in_range(d, 1, 31))
    return failed();
  if (s.at_end()) return std::unexpected(std::string(kTooShort));
  if (!s.take_if('T') && !s.take_if('t') && !s.take_if(' '))
    return std::unexpected(std::string(kInvalid));
  if (!s.number(2, h) || !s.in_range(h, 0, 23) || !s.literal(':') || !s.number(2, mi) ||
      !s.in_range(mi, 0, 59) || !s.literal(':') || !s.number(2, sec) || !s.in_range(sec, 0, 60))
    return failed();

  long long nanos = 0;
  if (s.take_if('.')) {
    if (s.at_end()) return std::unexpected(std::string(kTooShort));
    if (!is_digit(s.peek())) return std::unexpected(std::string(kInvalid));
    int count = 0;
    while (is_digit(s.peek())) {
      int digit = 0;
      s.number(1, digit);
      if (count < 9) nanos = nanos * 10 + digit;  // finer digits cannot be held
      ++count;
    }
    for (int k = count; k < 9; ++k) nanos *= 10;
  }

  s.skip_white_space();
  int offset_minutes = 0;
  if (s.take_if('Z') || s.take_if('z') || s.take_any_case("utc")) {
  } else if (s.peek() == '+' || s.peek() == '-') {
    const bool negative = s.peek() == '-';
    s.take_if(s.peek());
    int oh = 0, om = 0;
    if (!s.number(2, oh) || !s.in_range(oh, 0, 23)) return failed();
    if (!s.take_if(':')) s.skip_white_space();
    if (!s.number(2, om) || !s.in_range(om, 0, 59)) return failed();
    offset_minutes = (negative ? -1 : 1) * (oh * 60 + om);
  } else if (s.at_end()) {
    return std::unexpected(std::string(kTooShort));
  } else {
    return std::unexpected(std::string(kInvalid));
  }
  s.skip_white_space();
  if (!s.at_end()) return std::unexpected(std::string(kTooLong));

  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                           day{static_cast<unsigned>(d)}};
  if (!ymd.ok()) return std::unexpected(std::string(kImpossible));
  // Whole seconds cannot overflow for four-digit years; only the step to
  // nanoseconds can, so that is checked. A leap second (60) folds into the
  // first second of the next minute.
  const sys_seconds utc_seconds =
      sys_days{ymd} + hours{h} + minutes{mi} + seconds{sec} - minutes{offset_minutes};
  nanoseconds::rep whole = utc_seconds.time_since_epoch().count();
  nanoseconds::rep fraction = nanos;
  if (whole < 0 && fraction > 0) {  // the earliest instants need the borrow
    whole += 1;
    fraction -= 1'000'000'000;
  }
  nanoseconds::rep total = 0;
  if (__builtin_mul_overflow(whole, nanoseconds::rep{1'000'000'000}, &total) ||
      __builtin_add_overflow(total, fraction, &total)) {
    return std::unexpected(std::string(kOutOfRange));
  }
  return Timestamp{nanoseconds{total}};
}

std::optional<Timestamp> parse_rfc3339(std::string_view text) {
  auto parsed = read_rfc3339(text);
  if (!parsed) return std::nullopt;
  return *parsed;
}

}  // namespace morv_core
