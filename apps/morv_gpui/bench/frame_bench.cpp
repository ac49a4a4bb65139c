// Frame cost: the processor time of one whole frame — `MorvApp::update`
// (five projects in the store) plus the terminal pane's work for a 120x40
// grid of coloured text (a fresh copy of the screen, then its painting) —
// over the time ImGui takes to lay out the same 40 rows of 120 characters as
// plain text, both on this thread, in the same run, in a window-less ImGui
// context with the application's fonts. The screen changes from one frame
// to the next, as while an agent prints. The two frames take turns, so a
// machine whose speed drifts slows both alike. Prints "frame: <ratio>" (the
// medians' ratio; at most 1.5 meets the target).
#include <imgui.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "morv_app.hpp"
#include "morv_pty/terminal_snapshot.hpp"
#include "morv_store/store.hpp"
#include "terminal_paint.hpp"

namespace {

using morv_native::bench::median;
using morv_native::bench::seconds;

// What an agent's screen looks like: words in a few colours per line, some
// bold, every fifth line on a coloured background (a diff's added line),
// every cell written. `shift` moves the text along, as a scrolling screen
// does.
morv_pty::TerminalSnapshot coloured_screen(std::uint16_t cols, std::uint16_t rows, unsigned shift) {
  morv_pty::TerminalSnapshot screen;
  screen.cols = cols;
  screen.rows = rows;
  screen.cursor_row = static_cast<std::uint16_t>(rows - 1);
  screen.cells.reserve(static_cast<std::size_t>(cols) * rows);
  const std::string words = "const auto result = runtime->open(path); if (!result) return err; ";
  for (std::uint16_t r = 0; r < rows; ++r) {
    for (std::uint16_t c = 0; c < cols; ++c) {
      morv_pty::TerminalCell cell;
      cell.contents = std::string(1, words[(r * 7u + c + shift) % words.size()]);
      const unsigned word = (c + r * 3u) / 9u;
      if (word % 4 == 3) {
        cell.fg = morv_pty::RgbColor{200, 120, static_cast<std::uint8_t>(r * 6)};
      } else if (word % 4 != 0) {
        cell.fg = morv_pty::IndexedColor{static_cast<std::uint8_t>(1 + word % 7)};
      }
      cell.bold = word % 5 == 1;
      if (r % 5 == 4) cell.bg = morv_pty::IndexedColor{22};
      screen.cells.push_back(std::move(cell));
    }
  }
  return screen;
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

  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  // Wide enough for the sidebar beside 120 columns of the fallback font.
  io.DisplaySize = ImVec2(1280, 720);
  ui::RepaintSignal repaint;
  ui::Fonts fonts;
  auto async = AsyncRuntime::create();
  if (!async) return 1;
  auto [tx, rx] = morv_update::make_status_channel();
  ui::CreationContext creation{repaint, fonts, 1.0f};
  MorvApp app(creation, AppStartup{runtime,
                                   std::move(*async),
                                   std::move(rx),
                                   morv_update::UpdateStatus::Idle{},
                                   builtin_palette(),
                                   {}});
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));

  ui::FrameInput input;
  ui::Context ctx(input, fonts, repaint, nullptr);
  const morv_pty::TerminalSnapshot screens[] = {coloured_screen(120, 40, 0),
                                                coloured_screen(120, 40, 1)};
  std::size_t frame = 0;
  const TerminalPalette palette = builtin_palette();
  ImFont* mono = fonts.get(ui::Family::Terminal, 12);
  const CellMetrics metrics = cell_metrics(mono);
  // The central area, right of the sidebar (298 wide) and under the bars.
  const ImVec2 pane_min(298, 40);
  const ImVec2 pane_size(io.DisplaySize.x - pane_min.x, io.DisplaySize.y - pane_min.y);
  auto app_frame = [&] {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    app.update(ctx);
    // The pane takes a fresh snapshot every frame; the copy stands for it.
    const morv_pty::TerminalSnapshot fresh = screens[frame++ % 2];
    ImGui::SetNextWindowPos(pane_min);
    ImGui::SetNextWindowSize(pane_size);
    ImGui::Begin("terminal", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImRect inner(pane_min + ImVec2(10, 8), pane_min + pane_size - ImVec2(10, 8));
    painter->PushClipRect(inner.Min, inner.Max, true);
    paint_terminal_snapshot(painter, mono, fresh, palette, metrics, inner.Min, true, 0.0);
    painter->PopClipRect();
    ImGui::End();
    ImGui::Render();
  };
  const std::string row(120, 'x');
  auto text_frame = [&] {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PushFont(mono);
    for (int r = 0; r < 40; ++r) ImGui::TextUnformatted(row.c_str());
    ImGui::PopFont();
    ImGui::End();
    ImGui::Render();
  };
  for (int i = 0; i < 20; ++i) {
    app_frame();
    text_frame();
  }
  const int runs = 301;
  std::vector<double> ours, peer;
  for (int i = 0; i < runs; ++i) {
    ours.push_back(seconds(app_frame));
    peer.push_back(seconds(text_frame));
  }
  std::printf("frame: %.2f\n", median(ours) / median(peer));
  std::filesystem::remove_all(dir);
  return 0;
}
