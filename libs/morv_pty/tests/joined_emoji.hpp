// Emoji clusters the agents print, each one character two columns wide as
// the agents count them, with where tmux shows them otherwise.
#pragma once

#include <string>

namespace morv_pty {

struct JoinedEmoji {
  const char* name;
  std::string text;
  const char* tmux_departure;  // empty where tmux shows the same
};
inline const JoinedEmoji kJoinedEmoji[] = {
    {"woman technologist", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", ""},
    {"family of four",
     "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7\xe2\x80\x8d\xf0"
     "\x9f\x91\xa6",
     "tmux drops the fourth member and the joiner before it"},
    {"people holding hands",
     "\xf0\x9f\xa7\x91\xe2\x80\x8d\xf0\x9f\xa4\x9d\xe2\x80\x8d\xf0\x9f\xa7\x91", ""},
    {"technologist with a medium skin tone",
     "\xf0\x9f\xa7\x91\xf0\x9f\x8f\xbd\xe2\x80\x8d\xf0\x9f\x92\xbb",
     "tmux gives the skin tone and the laptop two columns each"},
    {"astronaut with a medium-dark skin tone",
     "\xf0\x9f\xa7\x91\xf0\x9f\x8f\xbe\xe2\x80\x8d\xf0\x9f\x9a\x80",
     "tmux gives the skin tone and the rocket two columns each"},
    {"people holding hands with two skin tones",
     "\xf0\x9f\xa7\x91\xf0\x9f\x8f\xbd\xe2\x80\x8d\xf0\x9f\xa4\x9d\xe2\x80\x8d\xf0"
     "\x9f\xa7\x91\xf0\x9f\x8f\xbe",
     "tmux gives each skin tone and member two columns"},
    {"rainbow flag, a one-column flag made wide by VS16",
     "\xf0\x9f\x8f\xb3\xef\xb8\x8f\xe2\x80\x8d\xf0\x9f\x8c\x88",
     "at the margin tmux keeps the flag one column wide in the last column"},
};

}  // namespace morv_pty
