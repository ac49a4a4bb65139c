// Writes the diff benchmark's input pairs, deterministically.
// Usage: morv_git_bench_inputs DIR
//   DIR/scattered.{old,new}   a source file just under 2 MiB with a few scattered edits
//   DIR/unrelated.{old,new}   two unrelated 100,000-line files (sharing only common short lines)
//   DIR/insert-top.{old,new}  the same source file with one line inserted at the top
//   DIR/two-letter.{old,new}  two unrelated files of 1,048,576 lines, each "a" or "b" (2 MiB)
//   DIR/words.{old,new}       two unrelated files of 320,000 words drawn from 50,000
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

template <class... T>
std::string format(const char* pattern, T... values) {
  char buffer[256];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::vector<std::string> source_lines(std::mt19937& random, std::size_t max_bytes) {
  static const char* words[] = {"value",  "count",  "buffer", "index",
                                "result", "offset", "length", "state"};
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  int depth = 1;
  while (true) {
    std::string line;
    switch (random() % 8) {
      case 0:
        line = "}";
        break;
      case 1:
        line = "";
        break;
      case 2:
        line = format("static int %s_%u(int x) {", words[random() % 8], random() % 100000);
        break;
      default:
        line = format("%*s%s = %s + %u;", 2 * depth, "", words[random() % 8], words[random() % 8],
                      random() % 1000000);
    }
    if (bytes + line.size() + 1 > max_bytes) break;
    bytes += line.size() + 1;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> unrelated_lines(std::mt19937& random, char tag) {
  static const char* common[] = {"}", "", "{", "  return 0;", "  break;"};
  std::vector<std::string> lines;
  for (int i = 0; i < 100000; ++i) {
    if (random() % 3 == 0) {
      lines.emplace_back(common[random() % 5]);
    } else {
      lines.push_back(format("%c%u;", tag, random() % 100000000));
    }
  }
  return lines;
}

std::vector<std::string> two_letter_lines(std::mt19937& random) {
  std::vector<std::string> lines(1'048'576);
  for (std::string& line : lines) line = random() % 2 == 0 ? "a" : "b";
  return lines;
}

std::vector<std::string> vocabulary(std::mt19937& random) {
  std::vector<std::string> words(50'000);
  for (std::string& word : words) {
    const std::size_t length = 3 + random() % 7;
    for (std::size_t k = 0; k < length; ++k) word += static_cast<char>('a' + random() % 26);
  }
  return words;
}

std::vector<std::string> word_lines(std::mt19937& random, const std::vector<std::string>& words) {
  std::vector<std::string> lines(320'000);
  for (std::string& line : lines) line = words[random() % words.size()];
  return lines;
}

bool write(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: morv_git_bench_inputs DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  std::mt19937 random(20261215);

  const std::vector<std::string> base = source_lines(random, 2'090'000);
  std::vector<std::string> edited = base;
  for (std::size_t i = 1'000; i + 1 < edited.size(); i += edited.size() / 8)
    edited[i] += " /* edited */";
  edited.erase(edited.begin() + static_cast<long>(edited.size() / 3));
  edited.insert(edited.begin() + static_cast<long>(2 * edited.size() / 3), "  inserted = 1;");

  std::vector<std::string> top = base;
  top.insert(top.begin(), "// inserted at the top");

  const std::vector<std::string> words = vocabulary(random);
  const bool ok = write(dir + "/scattered.old", base) && write(dir + "/scattered.new", edited) &&
                  write(dir + "/unrelated.old", unrelated_lines(random, 'a')) &&
                  write(dir + "/unrelated.new", unrelated_lines(random, 'b')) &&
                  write(dir + "/insert-top.old", base) && write(dir + "/insert-top.new", top) &&
                  write(dir + "/two-letter.old", two_letter_lines(random)) &&
                  write(dir + "/two-letter.new", two_letter_lines(random)) &&
                  write(dir + "/words.old", word_lines(random, words)) &&
                  write(dir + "/words.new", word_lines(random, words));
  return ok ? 0 : 1;
}
