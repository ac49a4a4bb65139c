// Terminal colours from the iTerm2 preferences, read through stand-ins for
// the property-list and defaults tools.
#include "terminal/terminal_palette.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "morv_testing/files.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"
#include "platform/desktop_deps.hpp"

namespace morv_native {
namespace {

using nlohmann::json;

json colour(double r, double g, double b) {
  return {
      {"Red Component", r}, {"Green Component", g}, {"Blue Component", b}, {"Alpha Component", 1}};
}

TEST(ItermColour, ComponentsRoundAwayFromZeroAndClamp) {
  const json profile = {
      {"C", colour(0.5, 1.2, -0.1)},
      {"I", {{"Red Component", 1}, {"Green Component", 0}, {"Blue Component", 0}}}};
  EXPECT_EQ(iterm_profile_color(profile, "C"), (PaletteColor{128, 255, 0, 255}));
  EXPECT_EQ(iterm_profile_color(profile, "I"), (PaletteColor{255, 0, 0, 255})) << "integers count";
  struct Case {
    const char* why;
    json profile;
    std::optional<PaletteColor> expected;
  };
  const Case cases[] = {
      {"the dark variant wins",
       {{"K", colour(0, 0, 0)}, {"K (Dark)", colour(1, 1, 1)}},
       PaletteColor{255, 255, 255, 255}},
      {"a dark variant of another type does not fall back",
       {{"K", colour(0, 0, 0)}, {"K (Dark)", 3}},
       std::nullopt},
      {"a missing component",
       {{"K", {{"Red Component", 1}, {"Green Component", 1}}}},
       std::nullopt},
      {"a component that is not a number",
       {{"K", {{"Red Component", "1"}, {"Green Component", 1}, {"Blue Component", 1}}}},
       std::nullopt},
      {"no entry", json::object(), std::nullopt},
      {"not an object", json::array(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(iterm_profile_color(c.profile, "K"), c.expected) << c.why;
}

TEST(ItermPalette, ChoosesTheDefaultProfileAndFallsBackPerColour) {
  const json plain = {
      {"Guid", "P"}, {"Background Color", colour(0, 0, 1)}, {"Foreground Color", colour(1, 1, 1)}};
  json marked = {{"Guid", "M"},
                 {"Default Bookmark", "Yes"},
                 {"Background Color", colour(0, 1, 0)},
                 {"Foreground Color", colour(0.2, 0.2, 0.2)}};
  for (int n = 0; n < 16; ++n) {
    if (n != 3) marked[fmt::format("Ansi {} Color", n)] = colour(0, 0, n / 15.0);
  }
  const json profiles = {plain, marked};

  const TerminalPalette p = palette_from_profiles(profiles, std::string("nobody"));
  EXPECT_EQ(p.background, (PaletteColor{0, 255, 0, 255}))
      << "an unknown id falls to the marked profile";
  EXPECT_EQ(p.bold, p.foreground) << "no bold colour: bold text in the foreground";
  EXPECT_EQ(p.cursor, p.foreground);
  EXPECT_EQ(p.ansi[3], builtin_palette().ansi[3]) << "a missing ANSI colour keeps the built-in one";
  EXPECT_EQ(p.ansi[15], (PaletteColor{0, 0, 255, 255}));

  EXPECT_EQ(palette_from_profiles(profiles, std::string("P")).background,
            (PaletteColor{0, 0, 255, 255}));
  EXPECT_EQ(palette_from_profiles(json{plain}, std::nullopt).background,
            (PaletteColor{0, 0, 255, 255}))
      << "nothing marked: the first profile";
  json no_blue = plain;
  no_blue["Foreground Color"].erase("Blue Component");
  EXPECT_EQ(palette_from_profiles(json{no_blue}, std::nullopt), builtin_palette());
  EXPECT_EQ(palette_from_profiles(json::array(), std::nullopt), builtin_palette());
}

// The real runner, recording which programs it was asked to run.
class RecordingRunner final : public morv_core::ProcessRunner {
 public:
  std::expected<morv_core::ProcessExit, morv_core::StartFailure> run(
      const morv_core::ProcessRequest& request, morv_core::OutputSink& out) const override {
    ran.push_back(request.program);
    return morv_core::real_process_runner().run(request, out);
  }
  std::expected<std::unique_ptr<morv_core::StartedProcess>, morv_core::StartFailure> start(
      const morv_core::ProcessRequest& request) const override {
    ran.push_back(request.program);
    return morv_core::real_process_runner().start(request);
  }

  mutable std::vector<std::string> ran;
};

class ToolStandIns : public ::testing::Test {
 protected:
  ToolStandIns() {
    env_.set("HOME", dir_.path().string());
    deps_.tools.plutil = write("plutil", plutil_);
    deps_.tools.defaults = write("defaults", "#!/bin/sh\necho '  M  '\n");
  }

  std::string write(const std::string& name, const std::string& body) {
    const auto path = dir_.path() / name;
    morv_testing::write_executable(path, body);
    return path.string();
  }

  morv_testing::TempDir dir_;
  morv_testing::ScopedEnv env_;
  DesktopDeps deps_;
  std::string plutil_ =
      "#!/bin/sh\n"
      "[ \"$1 $2 $3 $4 $5\" = '-extract New Bookmarks json -o -' ] || exit 9\n"
      "[ \"$6\" = \"$HOME/Library/Preferences/com.googlecode.iterm2.plist\" ] || exit 8\n"
      "cat \"$HOME/profiles.json\"\n";
};

TEST_F(ToolStandIns, ReadsTheProfilesThroughTheTools) {
  const json profiles = {
      {{"Guid", "P"}, {"Background Color", colour(1, 0, 0)}, {"Foreground Color", colour(1, 1, 1)}},
      {{"Guid", "M"},
       {"Background Color", colour(0, 1, 0)},
       {"Foreground Color", colour(1, 1, 1)}}};
  std::ofstream(dir_.path() / "profiles.json") << profiles.dump() << "\n\n";
  EXPECT_EQ(read_iterm2_palette(deps_).background, (PaletteColor{0, 255, 0, 255}))
      << "the defaults tool's answer, trimmed, picks the profile";

  std::ofstream(dir_.path() / "profiles.json") << profiles.dump() << " trailing";
  EXPECT_EQ(read_iterm2_palette(deps_), builtin_palette())
      << "output that is not one JSON document";
  std::filesystem::remove(dir_.path() / "profiles.json");
  EXPECT_EQ(read_iterm2_palette(deps_), builtin_palette()) << "plutil fails without the file";
}

// Linux has no iTerm2: start-up takes the built-in palette and starts no
// tool for it, even where the tools would find a profile.
TEST_F(ToolStandIns, LinuxStartUpRunsNoToolForThePalette) {
  const json profiles = {
      {{"Background Color", colour(0, 1, 0)}, {"Foreground Color", colour(1, 1, 1)}}};
  std::ofstream(dir_.path() / "profiles.json") << profiles.dump();
  RecordingRunner runner;
  DesktopDeps counted = deps_;
  counted.processes = &runner;
  EXPECT_EQ(load_iterm2_terminal_theme(counted), builtin_palette());
  EXPECT_EQ(runner.ran, std::vector<std::string>{});
  EXPECT_EQ(read_iterm2_palette(counted).background, (PaletteColor{0, 255, 0, 255}))
      << "the stand-ins would give the profile's colours";
  EXPECT_FALSE(runner.ran.empty());
}

TEST(TerminalPalette, WithoutTheToolsOrHomeTheBuiltInPalette) {
  EXPECT_EQ(read_iterm2_palette(DesktopDeps{}), builtin_palette()) << "no iTerm2 here";
  DesktopDeps no_home;
  no_home.env = [](std::string_view) { return std::optional<std::string>(); };
  EXPECT_EQ(read_iterm2_palette(no_home), builtin_palette());
  const TerminalPalette b = builtin_palette();
  EXPECT_EQ(b.background, (PaletteColor{0, 0, 0, 255}));
  EXPECT_EQ(b.foreground, (PaletteColor{0xD8, 0xDD, 0xE5, 255}));
  EXPECT_EQ(b.cursor, (PaletteColor{0x72, 0xB7, 0xF2, 255}));
  EXPECT_EQ(b.ansi[8], (PaletteColor{0x5C, 0x63, 0x70, 255}));
}

}  // namespace
}  // namespace morv_native
