// RFC 3339 text for UTC timestamps: the writer's fixed form and a strict
// reader with the relaxations the state file has always accepted.
#include "morv_core/time.hpp"

#include <fmt/format.h>

#include <cctype>

#include "morv_core/utf8.hpp"

namespace morv_core {

using namespace std::chrono;

Timestamp now_utc() { return time_point_cast<nanoseconds>(system_clock::now()); }

std::string format_rfc3339(Timestamp t) {
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<nanoseconds> hms{t - day};
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                static_cast<unsigned>(ymd.month()),
                                static_cast<unsigned>(ymd.day()), hms.hours().count(),
                                hms.minutes().count(), hms.seconds().count());
  const long long nanos = hms.subseconds().count();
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

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  bool digits(int count, int& value) {
    value = 0;
    for (int k = 0; k < count; ++k) {
      if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) return false;
      value = value * 10 + (s_[pos_++] - '0');
    }
    return true;
  }
  bool literal(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool literal_any_case(char c) {
    if (pos_ < s_.size() && std::tolower(static_cast<unsigned char>(s_[pos_])) == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void skip_white_space() {
    const std::string_view rest = trim_start_white_space(s_.substr(pos_));
    pos_ = s_.size() - rest.size();
  }
  bool at_end() const { return pos_ == s_.size(); }
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  std::size_t pos() const { return pos_; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<Timestamp> parse_rfc3339(std::string_view text) {
  Reader r(text);
  int y, mo, d, h, mi, sec;
  if (!r.digits(4, y) || !r.literal('-') || !r.digits(2, mo) || !r.literal('-') ||
      !r.digits(2, d))
    return std::nullopt;
  if (!r.literal_any_case('t') && !r.literal(' ')) return std::nullopt;
  if (!r.digits(2, h) || !r.literal(':') || !r.digits(2, mi) || !r.literal(':') ||
      !r.digits(2, sec))
    return std::nullopt;
  long long nanos = 0;
  if (r.literal('.')) {
    int count = 0;
    while (std::isdigit(static_cast<unsigned char>(r.peek()))) {
      int digit;
      r.digits(1, digit);
      if (count < 9) nanos = nanos * 10 + digit;
      ++count;
    }
    if (count == 0) return std::nullopt;
    for (int k = count; k < 9; ++k) nanos *= 10;
  }
  r.skip_white_space();
  int offset_minutes = 0;
  if (r.literal_any_case('z')) {
  } else if (r.literal_any_case('u')) {
    if (!r.literal_any_case('t') || !r.literal_any_case('c')) return std::nullopt;
  } else if (r.peek() == '+' || r.peek() == '-') {
    const bool negative = r.peek() == '-';
    r.literal(r.peek());
    int oh, om;
    if (!r.digits(2, oh)) return std::nullopt;
    if (!r.literal(':')) r.skip_white_space();
    if (!r.digits(2, om)) return std::nullopt;
    if (oh > 23 || om > 59) return std::nullopt;
    offset_minutes = (negative ? -1 : 1) * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  r.skip_white_space();
  if (!r.at_end()) return std::nullopt;

  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                           day{static_cast<unsigned>(d)}};
  // A leap second (60) is accepted by RFC 3339 and folded into the next one.
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  const Timestamp local = sys_days{ymd} + hours{h} + minutes{mi} + seconds{sec} +
                          nanoseconds{nanos};
  return local - minutes{offset_minutes};
}

}  // namespace morv_core
