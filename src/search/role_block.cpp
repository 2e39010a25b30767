#include "search/role_block.h"

#include <bit>
#include <optional>

#include "search/fold.h"
#include "text/stored_translation.h"

namespace cb::search {
namespace {

// The room a text takes with its folded form (none when it folds to itself).
std::size_t HeldSize(std::string_view text) {
  return text.size() + (FoldsToItself(text) ? 0 : FoldedSize(text));
}

// Appends the text and, unless it folds to itself, its folded form; returns
// (text offset, folded offset). A text that folds to itself is its own
// folded form, which keeps Chinese texts stored once.
std::pair<std::size_t, std::size_t> AppendFolded(std::string& bytes, std::string_view text) {
  const std::size_t at = bytes.size();
  bytes.append(text);
  if (FoldsToItself(text)) return {at, at};
  AppendFoldedForSearch(bytes, text);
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

// The buffer is made at its exact size, folded into in place: a megabyte
// text is never held twice over, nor copied again to trim the buffer.
FoldedText::FoldedText(std::string_view text) : textSize_(static_cast<std::uint32_t>(text.size())) {
  bytes_.reserve(HeldSize(text));
  AppendFolded(bytes_, text);
}

FieldView FoldedText::View() const {
  const std::string_view all = bytes_;
  const std::string_view text = all.substr(0, textSize_);
  return {text, all.size() == textSize_ ? text : all.substr(textSize_)};
}

namespace {

// A card's three texts, the stored translation's pieces as views into the
// description (StoredTranslationOf's split), and whether it has them.
struct Fields {
  std::array<std::string_view, 3> texts;
  bool stored = false;
};

Fields CardFields(const CardTexts& card) {
  const std::optional<StoredTranslationView> stored = StoredTranslationViewOf(card.description.view());
  return {{card.name.view(), stored ? stored->source : card.description.view(),
           stored ? stored->translation : std::string_view()},
          stored.has_value()};
}

}  // namespace

RoleBlock::RoleBlock(const Text& title, const RoleCards& cards)
    : RoleBlock(title, [&cards](int number) { return cards[number - 1]; }) {}

RoleBlock::RoleBlock(const Text& title, const CardReader& read) {
  // Measured first, then made once at its exact size: the block is the one
  // copy of the texts, with one card's beside it at a time.
  std::size_t size = HeldSize(title.view());
  for (int c = 1; c <= kCardsPerRole; ++c) {
    const CardTexts card = read(c);
    for (std::string_view text : CardFields(card).texts) size += HeldSize(text);
  }
  bytes_.reserve(size);
  std::vector<std::uint32_t> marks;
  marks.reserve(2 * kFields + 1);
  const auto append = [&](int f, std::string_view text) {
    const auto [at, folded] = AppendFolded(bytes_, text);
    marks.push_back(static_cast<std::uint32_t>(at));
    marks.push_back(static_cast<std::uint32_t>(folded));
    if (folded == at) selfFolded_ |= std::uint64_t{1} << f;
  };
  append(0, title.view());
  for (int c = 1; c <= kCardsPerRole; ++c) {
    const CardTexts card = read(c);
    const Fields fields = CardFields(card);
    for (int k = 0; k < 3; ++k) append(1 + (c - 1) * 3 + k, fields.texts[k]);
    if (fields.stored) stored_ = static_cast<std::uint16_t>(stored_ | 1u << (c - 1));
  }
  marks.push_back(static_cast<std::uint32_t>(bytes_.size()));
  if (bytes_.size() <= 0xFFFF) {
    narrow_.assign(marks.begin(), marks.end());
  } else {
    wide_ = std::move(marks);
  }
  for (int c = 1; c <= kCardsPerRole; ++c) {
    std::size_t folded = 0;
    for (CardField field : {CardField::kName, CardField::kSource, CardField::kStoredTranslation})
      folded += Card(c, field).folded.size();
    if (folded > kShortCard) paired_ = static_cast<std::uint16_t>(paired_ | 1u << (c - 1));
  }
  pairs_.resize(static_cast<std::size_t>(std::popcount(paired_)));
  for (int c = 1, at = 0; c <= kCardsPerRole; ++c) {
    if ((paired_ >> (c - 1) & 1u) == 0) continue;
    PairSet& pairs = pairs_[static_cast<std::size_t>(at++)];
    for (CardField field : {CardField::kName, CardField::kSource, CardField::kStoredTranslation})
      pairs.Add(Card(c, field).folded);
  }
}

const PairSet& RoleBlock::CardPairs(int number) const {
  static const PairSet every = [] {
    PairSet all;
    all.bits.fill(~std::uint64_t{0});
    return all;
  }();
  const unsigned bit = 1u << (number - 1);
  if ((paired_ & bit) == 0) return every;
  return pairs_[static_cast<std::size_t>(std::popcount(static_cast<unsigned>(paired_ & (bit - 1))))];
}

FieldView RoleBlock::View(int field) const {
  const std::string_view all = bytes_;
  if (narrow_.empty() && wide_.empty()) return {};
  const std::size_t start = Mark(2 * field), split = Mark(2 * field + 1), end = Mark(2 * field + 2);
  if ((selfFolded_ >> field & 1u) != 0) {
    const std::string_view text = all.substr(start, end - start);
    return {text, text};
  }
  return {all.substr(start, split - start), all.substr(split, end - split)};
}

}  // namespace cb::search
