// Diff pane cost: the processor time of a frame showing a 100,000-row
// comparison over that of a frame showing a 100-row one, both on this
// thread, in the same run, in a window-less ImGui context. Only visible
// rows may cost anything per frame, so the ratio should stay near 1.
// Prints "diff-view: <ratio>" (the medians' ratio; at most 1.2 meets the
// target).
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_timing.hpp"
#include "views/diff_view.hpp"

namespace {

template <class F>
double median_seconds(int runs, F&& body) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(morv_native::bench::seconds(body));
  return morv_native::bench::median(std::move(times));
}

morv_git::FileDiff make_diff(std::uint32_t rows) {
  using morv_git::RowKind;
  morv_git::FileDiff diff;
  diff.file.path = "src/generated_" + std::to_string(rows) + ".cpp";
  diff.rows.reserve(rows);
  // Rows borrow their texts, as a real comparison's do: the two versions are
  // built whole first, then the rows point into them.
  struct Span {
    std::size_t offset = 0, length = 0;
  };
  std::string old_all, new_all;
  std::vector<std::pair<Span, Span>> spans;
  spans.reserve(rows);
  const auto append = [](std::string& all, const std::string& text) {
    const Span span{all.size(), text.size()};
    all += text;
    all += '\n';
    return span;
  };
  for (std::uint32_t i = 1; i <= rows; ++i) {
    morv_git::DiffRow row;
    const std::string text = "    value_" + std::to_string(i) +
                             " = compute(alpha, beta, gamma) + offset * " + std::to_string(i % 97) +
                             "; // line text of ordinary length for a source file";
    row.kind = i % 7 == 0 ? RowKind::changed : i % 11 == 0 ? RowKind::added : RowKind::context;
    Span old_span;
    if (row.kind != RowKind::added) {
      row.old_line_no = i;
      old_span = append(old_all, text);
    }
    row.new_line_no = i;
    const Span new_span =
        append(new_all, row.kind == RowKind::changed ? text + " // edited" : text);
    spans.emplace_back(old_span, new_span);
    diff.rows.push_back(std::move(row));
  }
  diff.old_source = std::make_shared<const std::string>(std::move(old_all));
  diff.new_source = std::make_shared<const std::string>(std::move(new_all));
  const std::string_view old_view(*diff.old_source), new_view(*diff.new_source);
  for (std::size_t k = 0; k < diff.rows.size(); ++k) {
    auto& row = diff.rows[k];
    if (row.old_line_no)
      row.old_text = old_view.substr(spans[k].first.offset, spans[k].first.length);
    row.new_text = new_view.substr(spans[k].second.offset, spans[k].second.length);
  }
  return diff;
}

}  // namespace

int main() {
  using namespace morv_native;
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1080, 720);
  ui::RepaintSignal repaint;
  ui::Fonts fonts;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
  ui::FrameInput input;
  ui::Context ctx(input, fonts, repaint, nullptr);

  const morv_git::FileDiff small = make_diff(100);
  const morv_git::FileDiff large = make_diff(100'000);
  PreparedDiff small_prepared, large_prepared;
  auto frame = [&](const morv_git::FileDiff& diff, PreparedDiff& prepared) {
    return [&] {
      io.DeltaTime = 1.0f / 60.0f;
      ImGui::NewFrame();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(io.DisplaySize);
      ImGui::Begin("pane", nullptr, ImGuiWindowFlags_NoDecoration);
      DiffPaneState state;
      state.diff = &diff;
      state.changes_empty = false;
      draw_diff_pane(ctx, ImRect(310, 32, 1080, 688), state, prepared);
      ImGui::End();
      ImGui::Render();
    };
  };
  auto small_frame = frame(small, small_prepared);
  auto large_frame = frame(large, large_prepared);
  for (int i = 0; i < 20; ++i) {
    small_frame();
    large_frame();
  }
  const int runs = 301;
  double ours = 0, peer = 0;
  // Interleaved halves, so that drift in the machine's load hits both.
  for (int half = 0; half < 2; ++half) {
    ours += median_seconds(runs / 2, large_frame);
    peer += median_seconds(runs / 2, small_frame);
  }
  std::printf("diff-view: %.2f\n", ours / peer);
  return 0;
}
