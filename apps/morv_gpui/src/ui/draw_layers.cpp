#include "ui/draw_layers.hpp"

namespace morv_native::ui {
namespace {

// As ImGui leaves a window's list out of the draw data.
bool draws_nothing(const ImDrawList& list) {
  return list.CmdBuffer.Size == 0 ||
         (list.CmdBuffer.Size == 1 && list.CmdBuffer[0].ElemCount == 0 &&
          list.CmdBuffer[0].UserCallback == nullptr);
}

}  // namespace

const ImDrawData& ComposedDraw::compose(const ImDrawData& frame,
                                        std::span<const DrawLayer> layers) {
  data_ = frame;
  lists_.resize(0);
  data_.TotalVtxCount = data_.TotalIdxCount = 0;
  const auto add = [&](ImDrawList* list) {
    lists_.push_back(list);
    data_.TotalVtxCount += list->VtxBuffer.Size;
    data_.TotalIdxCount += list->IdxBuffer.Size;
  };
  for (int n = 0; n < frame.CmdListsCount; ++n) {
    ImDrawList* list = frame.CmdLists[n];
    add(list);
    for (const DrawLayer& layer : layers) {
      if (layer.anchor == list && layer.list != nullptr && !draws_nothing(*layer.list)) {
        add(layer.list);
      }
    }
  }
  data_.CmdLists = lists_.Data;
  data_.CmdListsCount = lists_.Size;
  return data_;
}

}  // namespace morv_native::ui
