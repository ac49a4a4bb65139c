// The black-box test world.
#include "cli_fixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace morv_cli_test {

namespace {

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "/usr/bin/" + name;
}

}  // namespace

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void CliFixture::SetUp() {
  std::string templ = (std::filesystem::temp_directory_path() / "morv-cli-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  root_ = std::filesystem::canonical(templ);
  bin_ = make_dir("bin");
  make_dir("home");
  real_git_ = find_on_path("git");
  // The git stand-in directory holds only git, so PATH can exclude `pi`.
  std::filesystem::create_directory(root_ / "gitonly");
  std::filesystem::create_symlink(real_git_, root_ / "gitonly" / "git");
  write_file(root_ / "gitconfig",
             "[user]\n\tname = Morv Test\n\temail = test@example.invalid\n"
             "[init]\n\tdefaultBranch = main\n[protocol \"file\"]\n\tallow = always\n");
  env_ = {
      {"HOME", (root_ / "home").string()},
      {"PATH", bin_.string() + ":" + (root_ / "gitonly").string() + ":/usr/bin:/bin"},
      {"GIT_CONFIG_NOSYSTEM", "1"},
      {"GIT_CONFIG_GLOBAL", (root_ / "gitconfig").string()},
      {"GIT_CEILING_DIRECTORIES", root_.parent_path().string()},
      {"LC_ALL", "C"},
      {"TMPDIR", root_.string()},
  };
}

void CliFixture::TearDown() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

Finished CliFixture::cli(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const Environment& extra) {
  Environment env = env_;
  for (const auto& [k, v] : extra) env.insert_or_assign(k, v);
  return run_process(MORV_CLI_BINARY, args, cwd.empty() ? root_ : cwd, env);
}

std::string CliFixture::git(const std::filesystem::path& cwd,
                            const std::vector<std::string>& args) {
  Finished f = run_process(real_git_, args, cwd, env_);
  EXPECT_EQ(f.exit_code, 0) << "git failed: " << f.err;
  return f.out;
}

std::filesystem::path CliFixture::make_dir(const std::string& relative) {
  std::filesystem::path dir = root_ / relative;
  std::filesystem::create_directories(dir);
  return dir;
}

std::filesystem::path CliFixture::make_repo(const std::string& relative,
                                            const std::string& branch) {
  std::filesystem::path repo = make_dir(relative);
  git(repo, {"init", "-q", "-b", branch});
  write_file(repo / "README", "hello\n");
  git(repo, {"add", "README"});
  git(repo, {"commit", "-q", "-m", "first"});
  return repo;
}

void CliFixture::write_script(const std::string& name, const std::string& body) {
  std::filesystem::path path = bin_ / name;
  write_file(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

std::filesystem::path CliFixture::state_file() const {
  return root_ / "home" / ".local" / "share" / "morv" / "state.json";
}

std::string CliFixture::read_file(const std::filesystem::path& path) const {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void CliFixture::write_file(const std::filesystem::path& path, const std::string& text) const {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace morv_cli_test
