// The black-box test world.
#include "cli_fixture.hpp"

namespace morv_cli_test {

void CliFixture::SetUp() {
  bin_ = make_dir("bin");
  make_dir("home");
  // The git stand-in directory holds only git, so PATH can exclude `pi`.
  std::filesystem::create_directory(root_ / "gitonly");
  std::filesystem::create_symlink(sandbox_.git_program(), root_ / "gitonly" / "git");
  env_ = {
      {"HOME", (root_ / "home").string()},
      {"PATH", bin_.string() + ":" + (root_ / "gitonly").string() + ":/usr/bin:/bin"},
      {"LC_ALL", "C"},
      {"TMPDIR", root_.string()},
  };
  for (const auto& [name, value] : sandbox_.variables()) env_.insert_or_assign(name, value);
}

Finished CliFixture::cli(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const Environment& extra) {
  Environment env = env_;
  for (const auto& [k, v] : extra) env.insert_or_assign(k, v);
  return run_process(MORV_CLI_BINARY, args, cwd.empty() ? root_ : cwd, env);
}

std::string CliFixture::git(const std::filesystem::path& cwd,
                            const std::vector<std::string>& args) {
  return sandbox_.git(cwd, args);
}

std::filesystem::path CliFixture::make_dir(const std::string& relative) {
  std::filesystem::path dir = root_ / relative;
  std::filesystem::create_directories(dir);
  return dir;
}

std::filesystem::path CliFixture::make_repo(const std::string& relative,
                                            const std::string& branch) {
  return sandbox_.make_repo(root_ / relative, {{"README", "hello\n"}}, branch);
}

void CliFixture::write_script(const std::string& name, const std::string& body) {
  morv_testing::write_executable(bin_ / name, "#!/bin/sh\n" + body);
}

std::filesystem::path CliFixture::state_file() const {
  return root_ / "home" / ".local" / "share" / "morv" / "state.json";
}

}  // namespace morv_cli_test
