#include "host/indexed_text.h"

#include <algorithm>
#include <utility>

namespace kpx::host {

// Never more units than bytes, so the size of the input bounds the text's.
IndexingDecoder::IndexingDecoder(std::size_t expected_size)
    : decoder_(expected_size), positions_(expected_size) {}

void IndexingDecoder::Add(std::string_view piece) {
  decoder_.Add(piece);
  positions_.Extend(decoder_.decoded());
}

IndexedText IndexingDecoder::Finish() {
  IndexedText out;
  out.decoded = decoder_.Finish();
  out.positions = positions_.Finish(&out.decoded);
  return out;
}

IndexedText DecodeIndexed(std::string_view bytes) {
  IndexingDecoder decoder(bytes.size());
  while (!bytes.empty()) {
    const std::size_t size = std::min(bytes.size(), kIndexedPieceSize);
    decoder.Add(bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
  return decoder.Finish();
}

}  // namespace kpx::host
