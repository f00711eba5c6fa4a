// textDocument/documentSymbol from the outline of a page.
#include <algorithm>
#include <utility>
#include <vector>

#include "host/encoding.h"
#include "host/lsp/features.h"

namespace kpx::host::lsp {
namespace {

// The protocol's SymbolKind values used here.
constexpr int kSymbolModule = 2;
constexpr int kSymbolFunction = 12;

// Both ends count as inside, so a range contains itself, and an empty range at the edge of another
// is contained in it.
bool Contains(UnitRange outer, UnitRange inner) {
  return outer.begin <= inner.begin && inner.end <= outer.end;
}

// `inner` made to lie inside `outer`.
UnitRange Inside(UnitRange outer, UnitRange inner) {
  // The begin is clamped first and then serves as the lower bound for the end, so the result never
  // runs backwards. With outer 10..20 and inner 5..8 the begin becomes 10 and the end is raised to
  // 10, an empty range. The outer range itself must not run backwards, as std::clamp needs ordered
  // bounds.
  const std::size_t begin = std::clamp(inner.begin, outer.begin, outer.end);
  return {begin, std::clamp(inner.end, begin, outer.end)};
}

Json Symbol(const PositionMapper& mapper, std::string name, std::string detail, int kind,
            UnitRange range, UnitRange selection) {
  Json symbol = {{"name", std::move(name)}, {"kind", kind}};
  if (!detail.empty()) symbol["detail"] = std::move(detail);
  symbol["range"] = RangeJson(mapper, range);
  // The protocol wants selectionRange to lie within range, so the selection is cut to fit.
  symbol["selectionRange"] = RangeJson(mapper, Inside(range, selection));
  return symbol;
}

// The protocol does not allow an empty symbol name, hence the placeholder for an item without a
// label.
std::string ItemName(const OutlineItem& item) {
  return item.label.empty() ? std::string("(anonymous)") : item.label;
}

std::string BlockName(const OutlineBlock& block) {
  return block.language.empty() ? block.tag_name : block.tag_name + " " + block.language;
}

// The blocks as a forest: for each block the blocks that nest directly inside it.
struct Forest {
  // Both lists hold indexes into the vector given to Nest, so they mean something only beside that
  // same vector.
  std::vector<std::size_t> roots;
  std::vector<std::vector<std::size_t>> nested;
};

// One pass with a stack, which relies on a block coming after the blocks that hold it. For 0..100,
// 10..40 and 50..60 the first is a root, the second nests in it, and the third pops the second and
// nests in the first too. Of two equal ranges the later nests in the earlier.
Forest Nest(const std::vector<OutlineBlock>& blocks) {
  Forest forest;
  forest.nested.resize(blocks.size());
  std::vector<std::size_t> open;  // the chain of blocks that hold the current one
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    while (!open.empty() && !Contains(blocks[open.back()].range, blocks[i].range)) open.pop_back();
    (open.empty() ? forest.roots : forest.nested[open.back()]).push_back(i);
    open.push_back(i);
  }
  return forest;
}

// The recursion ends because Nest files a block only under one with a smaller index.
Json BlockSymbol(const PositionMapper& mapper, const std::vector<OutlineBlock>& blocks,
                 const Forest& forest, std::size_t index) {
  const OutlineBlock& block = blocks[index];
  // Items and nested blocks in the order in which they start.
  std::vector<std::pair<std::size_t, Json>> children;
  for (const OutlineItem& item : block.items) {
    const UnitRange range = Inside(block.range, item.range);
    children.emplace_back(
        range.begin, Symbol(mapper, ItemName(item), item.language, kSymbolFunction, range, range));
  }
  for (const std::size_t inner : forest.nested[index]) {
    children.emplace_back(blocks[inner].range.begin, BlockSymbol(mapper, blocks, forest, inner));
  }
  // Only the start is compared; on a tie the stable sort keeps items ahead of nested blocks, the
  // order in which they were added.
  std::stable_sort(children.begin(), children.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Json symbol =
      Symbol(mapper, BlockName(block), block.language, kSymbolModule, block.range, block.opening);
  Json list = Json::array();
  for (auto& child : children) list.push_back(std::move(child.second));
  symbol["children"] = std::move(list);
  return symbol;
}

}  // namespace

Json DocumentSymbols(const PageResults& results, const OpenDocument& document,
                     PositionEncoding encoding) {
  const std::vector<OutlineBlock> blocks = results.Outline(document.Page());
  const Forest forest = Nest(blocks);
  const PositionMapper mapper = document.Mapper(encoding);
  Json symbols = Json::array();
  for (const std::size_t root : forest.roots) {
    symbols.push_back(BlockSymbol(mapper, blocks, forest, root));
  }
  return symbols;
}

}  // namespace kpx::host::lsp
