#include "host/position_cursor.h"

#include <algorithm>

namespace kpx::host {

PositionCursor::PositionCursor(const PositionIndex& index, std::u16string_view text)
    : index_(&index), text_(text) {}

LineColumn PositionCursor::LineColumnOf(std::size_t position, ColumnUnit unit) {
  constexpr std::size_t kSpan = PositionIndex::kCheckpointSpan;
  position = std::min(position, text_.size());
  const std::size_t checkpoint = position / kSpan * kSpan;
  // A walk depends only on the units walked over, so walking on from the last answer gives the
  // cursor that a walk from the checkpoint gives.
  if (position < position_ || position_ < checkpoint || position_ == kNowhere) {
    position_ = checkpoint;
    cursor_ = index_->Checkpoint(checkpoint / kSpan);
  }
  index_->WalkOn(text_, position_, position, &cursor_);
  position_ = position;
  return {cursor_.line, PositionIndex::ColumnIn(cursor_, position, unit)};
}

}  // namespace kpx::host
