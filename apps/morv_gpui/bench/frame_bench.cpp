// Frame cost: the processor time of one whole frame of `MorvApp::update`
// with five projects in the sidebar and the selected thread's live terminal
// of 120x40 cells of coloured text in the central area (the pane sizes the
// session, takes its snapshot and paints it, as in the program), over the
// time ImGui takes to lay out the same 40 rows of 120 characters as plain
// text, both on this thread, in the same run, in a window-less ImGui context
// with the application's fonts. The session runs `cat` on a raw terminal;
// before each frame it is sent the next of two screens, and the frame starts
// once the screen shows it, so every frame paints a changed screen, as while
// an agent prints. The two frames take turns, so a machine whose speed
// drifts slows both alike, and the thread that times them stays on the
// quietest processor. Prints "frame: <ratio>" (the medians' ratio; at most 1.5
// meets the target).
#include <imgui.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app_startup.hpp"
#include "app/morv_app.hpp"
#include "bench_timing.hpp"
#include "fmt/format.h"
#include "morv_runtime/runtime_testing.hpp"
#include "morv_store/store.hpp"
#include "terminal/terminal_paint.hpp"

namespace {

using morv_native::bench::median;
using morv_native::bench::seconds;

constexpr int kCols = 120;
constexpr int kRows = 40;
const std::string kWords = "const auto result = runtime->open(path); if (!result) return err; ";

char screen_char(int row, int col, unsigned shift) {
  return kWords[(row * 7u + col + shift) % kWords.size()];
}

// What an agent's screen looks like, as the bytes that paint it: words in a
// few colours per line, some bold, every fifth line on a coloured background
// (a diff's added line), every cell written. `shift` moves the text along,
// as a scrolling screen does. Rows are placed by cursor moves, so no line
// break reaches the session as a typed line.
std::string coloured_screen(unsigned shift) {
  std::string out = "\x1b[?25l";
  for (int r = 0; r < kRows; ++r) {
    out += fmt::format("\x1b[{};1H", r + 1);
    for (int c = 0; c < kCols; ++c) {
      const unsigned word = (c + r * 3u) / 9u;
      if (c == 0 || (c + r * 3) % 9 == 0) {
        out += "\x1b[0";
        if (word % 4 == 3) {
          out += fmt::format(";38;2;200;120;{}", r * 6);
        } else if (word % 4 != 0) {
          out += fmt::format(";38;5;{}", 1 + word % 7);
        }
        if (word % 5 == 1) out += ";1";
        if (r % 5 == 4) out += ";48;5;22";
        out += "m";
      }
      out += screen_char(r, c, shift);
    }
  }
  return out + "\x1b[0m\x1b[40;1H";
}

// Whether the session shows screen `shift`: its first row and its last,
// which arrives after all the others.
bool shows(const morv_pty::TerminalSnapshot& s, unsigned shift) {
  if (s.cols != kCols || s.rows != kRows) return false;
  for (int r : {0, kRows - 1}) {
    for (int c = 0; c < kCols; ++c) {
      const auto& cell = s.at(static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(c));
      if (cell.contents != std::string(1, screen_char(r, c, shift))) return false;
    }
  }
  return true;
}

}  // namespace

int main() {
  using namespace morv_native;
  char pattern[] = "/tmp/morv-frame-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  auto store = morv_store::Store::open(dir / "state.json");
  if (!store) return 1;
  auto runtime = std::make_shared<morv_runtime::Runtime>(std::move(*store));
  for (int i = 0; i < 5; ++i) {
    std::filesystem::create_directories(dir / ("project-" + std::to_string(i)));
    if (!runtime->handle(morv_core::command::AddProject{dir / ("project-" + std::to_string(i))})) {
      return 1;
    }
  }
  // The first project's thread is selected and shows its session.
  const morv_core::ProjectSnapshot project = runtime->snapshot().projects.at(0);
  const morv_core::ThreadId thread = project.threads.at(0).id;
  const auto session = morv_core::SessionId::random();
  if (!runtime->pty()->spawn(session, "/bin/sh", {"-c", "stty raw -echo && exec cat"},
                             project.project.main_path.string(), {}, kCols, kRows)) {
    return 1;
  }
  morv_runtime::testing::record_session(
      *runtime, morv_core::TermSession::make(project.project.main_path,
                                             morv_core::AgentKind::Custom{"cat", {}}, session,
                                             morv_core::AgentInstanceId::random(), thread,
                                             project.project.id, morv_core::Timestamp{}));
  if (!runtime->handle(morv_core::command::SelectThread{thread})) return 1;
  morv_runtime::testing::select_session(*runtime, session);

  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  ui::RepaintSignal repaint;
  ui::Fonts fonts = ui::Fonts::load(*io.Fonts, 1.0f, ui::ToolkitDeps{});
  auto worker = WorkerThread::create(*morv_core::real_thread_starter());
  if (!worker) return 1;
  auto [tx, rx] = morv_update::make_status_channel();
  ui::CreationContext creation{repaint, fonts, 1.0f};
  MorvApp app(creation, AppStartup{runtime,
                                   std::move(*worker),
                                   std::move(rx),
                                   morv_update::UpdateStatus::Idle{},
                                   builtin_palette(),
                                   {},
                                   DesktopDeps{},
                                   {}});
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));

  // A window whose central area (right of the 298-point sidebar, between
  // the bars, 64 points together) holds 120x40 cells inside the pane's
  // margins, with half a cell to spare.
  ImFont* mono = fonts.get(ui::Family::Terminal, 12);
  const CellMetrics metrics = cell_metrics(mono);
  io.DisplaySize =
      ImVec2(298 + 20 + (kCols + 0.5f) * metrics.width, 64 + 16 + (kRows + 0.5f) * metrics.height);

  ui::FrameInput input;
  ui::Context ctx(input, fonts, repaint, nullptr);
  auto app_frame = [&] {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    app.update(ctx);
    ImGui::Render();
  };
  const std::string screens[] = {coloured_screen(0), coloured_screen(1)};
  unsigned next = 0;
  // Sends the next screen and waits until the session shows it.
  auto next_screen = [&] {
    next ^= 1;
    if (!runtime->pty()->write(session, screens[next])) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto s = runtime->pty()->terminal_snapshot(session);
      if (s && shows(*s, next)) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::fprintf(stderr, "frame bench: the session did not show the screen\n");
    return false;
  };
  const std::string row(kCols, 'x');
  auto text_frame = [&] {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PushFont(mono);
    for (int r = 0; r < kRows; ++r) ImGui::TextUnformatted(row.c_str());
    ImGui::PopFont();
    ImGui::End();
    ImGui::Render();
  };
  // Both frames are timed on the quietest processor, where the peer's frame
  // runs fastest; nothing moves the timing thread from it afterwards.
  morv_native::bench::stay_on_quietest_processor(text_frame);
  // The first frame sizes the session to the pane; the first rounds warm
  // both frames up. Each frame starts after the session has shown a new
  // screen, so both begin with what that work left in the caches.
  app_frame();
  const int warm_up = 20;
  const int runs = 301;
  std::vector<double> ours, peer;
  for (int i = 0; i < warm_up + runs; ++i) {
    if (!next_screen()) return 1;
    const double our_time = seconds(app_frame);
    if (!next_screen()) return 1;
    const double peer_time = seconds(text_frame);
    if (i < warm_up) continue;
    ours.push_back(our_time);
    peer.push_back(peer_time);
  }
  std::printf("frame: %.2f\n", median(ours) / median(peer));
  (void)runtime->pty()->kill(session);
  std::filesystem::remove_all(dir);
  return 0;
}
