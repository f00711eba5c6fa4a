// Line and column queries for positions that arrive mostly in text order, as the lines of an
// outline do: each answer walks on from the one before when that is nearer than the checkpoint
// before the position, so a run of queries a few units apart walks each unit about once instead
// of up to kCheckpointSpan units per query. A position before the last one, or beyond the next
// checkpoint, starts from its checkpoint as PositionIndex::LineColumnOf does, which stays the
// plain form (the test PositionCursorDifferential holds the two equal on every order of
// queries).
//
// A cursor reads the index and the text it was made for, both of which must outlive it and stay
// unchanged but for a NUL mark (Document::MarkEndAt), across which the answers do not change.
// One owner; not for sharing between threads.
#ifndef KPX_HOST_POSITION_CURSOR_H_
#define KPX_HOST_POSITION_CURSOR_H_

#include <cstddef>
#include <string_view>

#include "host/positions.h"

namespace kpx::host {

class PositionCursor {
 public:
  PositionCursor(const PositionIndex& index, std::u16string_view text);

  // What index.LineColumnOf(text, position, unit) answers.
  LineColumn LineColumnOf(std::size_t position, ColumnUnit unit = ColumnUnit::kChar);

 private:
  static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

  const PositionIndex* index_;
  std::u16string_view text_;
  std::size_t position_ = kNowhere;  // where cursor_ stands, once it stands anywhere
  PositionIndex::Cursor cursor_;
};

}  // namespace kpx::host

#endif  // KPX_HOST_POSITION_CURSOR_H_
