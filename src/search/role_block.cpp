#include "search/role_block.h"

#include <optional>

#include "search/fold.h"
#include "text/stored_translation.h"

namespace cb::search {
namespace {

// Appends the text and, unless it folds to itself, its folded form; returns
// (text offset, folded offset). A text that folds to itself is its own
// folded form, which keeps Chinese texts stored once.
std::pair<std::size_t, std::size_t> AppendFolded(std::string& bytes, std::string_view text) {
  const std::size_t at = bytes.size();
  bytes.append(text);
  if (FoldsToItself(text)) return {at, at};
  bytes.append(FoldForSearch(text));
  return {at, at + text.size()};
}

}  // namespace

void PairSet::Add(std::string_view folded) {
  for (std::size_t i = 1; i < folded.size(); ++i) {
    const auto a = static_cast<unsigned char>(folded[i - 1]), b = static_cast<unsigned char>(folded[i]);
    const unsigned bit = ((a * 0x9E37u) ^ (b * 0x85EBu)) >> 5 & 511u;
    bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

FoldedText::FoldedText(std::string_view text) : textSize_(static_cast<std::uint32_t>(text.size())) {
  bytes_.reserve(text.size() * 2);
  AppendFolded(bytes_, text);
  bytes_.shrink_to_fit();
}

FieldView FoldedText::View() const {
  const std::string_view all = bytes_;
  const std::string_view text = all.substr(0, textSize_);
  return {text, all.size() == textSize_ ? text : all.substr(textSize_)};
}

RoleBlock::RoleBlock(const Text& title, const RoleCards& cards) {
  std::array<std::string_view, kFields> texts;
  // The split pieces must outlive the views of them.
  std::array<std::optional<StoredTranslation>, kCardsPerRole> stored;
  texts[0] = title.view();
  for (int c = 0; c < kCardsPerRole; ++c) {
    stored[c] = StoredTranslationOf(cards[c].description);
    texts[1 + c * 3] = cards[c].name.view();
    texts[2 + c * 3] = stored[c] ? stored[c]->source.view() : cards[c].description.view();
    texts[3 + c * 3] = stored[c] ? stored[c]->translation.view() : std::string_view();
  }
  std::size_t most = 0;
  for (std::string_view text : texts) most += text.size() * 2;
  bytes_.reserve(most);
  for (int f = 0; f < kFields; ++f) {
    const auto [text, folded] = AppendFolded(bytes_, texts[f]);
    const std::size_t foldedSize = bytes_.size() - folded;
    spans_[f] = Span{static_cast<std::uint32_t>(text), static_cast<std::uint32_t>(texts[f].size()),
                     static_cast<std::uint32_t>(folded), static_cast<std::uint32_t>(foldedSize)};
  }
  bytes_.shrink_to_fit();
  for (int c = 1; c <= kCardsPerRole; ++c) {
    pairs_[c - 1].Add(Card(c, CardField::kName).folded);
    pairs_[c - 1].Add(Card(c, CardField::kSource).folded);
    pairs_[c - 1].Add(Card(c, CardField::kStoredTranslation).folded);
  }
}

FieldView RoleBlock::View(int field) const {
  const Span& span = spans_[field];
  const std::string_view all = bytes_;
  return {all.substr(span.text, span.textSize), all.substr(span.folded, span.foldedSize)};
}

}  // namespace cb::search
