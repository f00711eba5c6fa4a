// Decoding and position indexing in one pass over input that arrives in pieces (a file read a
// piece at a time, or bytes in memory taken a piece at a time): the text of each piece is indexed
// right after it is decoded, while it is still in the processor's caches, instead of in a second
// pass over the whole text. What comes out is what DecodeCompact and the one-pass PositionIndex
// give for all of the input together.
#ifndef KPX_HOST_INDEXED_TEXT_H_
#define KPX_HOST_INDEXED_TEXT_H_

#include <cstddef>
#include <string_view>

#include "host/encoding.h"
#include "host/positions.h"

namespace kpx::host {

// Decoded text and its index. The short units of the decoding are in the index alone.
struct IndexedText {
  CompactText decoded;  // short_units empty
  PositionIndex positions;
};

// The size of the pieces in which input is best decoded and indexed: small enough that a piece,
// its text and the index's walk over it stay in the caches of one core.
inline constexpr std::size_t kIndexedPieceSize = 64 * 1024;

// PieceDecoder with a PositionIndexBuilder behind it.
class IndexingDecoder {
 public:
  // `expected_size`: the size of the whole input as far as known, so that text and index are
  // sized once.
  explicit IndexingDecoder(std::size_t expected_size = 0);
  void Add(std::string_view piece);
  // PieceDecoder::RoomAhead.
  PieceDecoder::Room RoomAhead(std::size_t bytes) { return decoder_.RoomAhead(bytes); }
  // PositionIndexBuilder::CheckpointRoom.
  PieceDecoder::Room CheckpointRoom() { return positions_.CheckpointRoom(); }
  // All of the input decoded and indexed; the decoder is spent.
  IndexedText Finish();

 private:
  PieceDecoder decoder_;
  PositionIndexBuilder positions_;
};

// `bytes` decoded and indexed, in pieces of kIndexedPieceSize.
IndexedText DecodeIndexed(std::string_view bytes);

}  // namespace kpx::host

#endif  // KPX_HOST_INDEXED_TEXT_H_
