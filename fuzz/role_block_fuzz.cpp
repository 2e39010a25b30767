// A role folder's texts on arbitrary bytes: every description is split at
// "#FUGE#" exactly as a plain reading of the split rule says (pieces at
// character starts, a trailing separator adds no piece, two pieces make a
// source and its stored translation), the block keeps each text and its
// folded form, both ways of making a block agree, and every stretch of a
// folded text passes the text's pair filter.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "search/fold.h"
#include "search/role_block.h"
#include "text/stored_translation.h"

namespace {

using cb::fuzz::Check;

// The description's pieces between "#FUGE#" separators, found only where a
// character begins (a byte from 0x80 up takes the next byte with it).
std::vector<std::string_view> FugePieces(std::string_view text) {
  constexpr std::string_view kSeparator = "#FUGE#";
  std::vector<std::string_view> pieces;
  if (text.empty()) return pieces;
  std::size_t pieceStart = 0, at = 0;
  while (text.size() - at >= kSeparator.size()) {
    if (text.substr(at, kSeparator.size()) == kSeparator) {
      pieces.push_back(text.substr(pieceStart, at - pieceStart));
      at += kSeparator.size();
      pieceStart = at;
    } else {
      at += static_cast<unsigned char>(text[at]) >= 0x80 ? 2 : 1;
    }
  }
  if (pieceStart < text.size()) pieces.push_back(text.substr(pieceStart));
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  using namespace cb::search;
  FuzzedDataProvider input(data, size);
  const Text title(input.ConsumeRandomLengthString(64));
  RoleCards cards;
  for (CardTexts& card : cards) {
    card.name = Text(input.ConsumeRandomLengthString(64));
    card.description = Text(input.ConsumeRandomLengthString(256));
  }
  const std::size_t stretchStart = input.ConsumeIntegral<std::uint8_t>();
  const std::size_t stretchLength = input.ConsumeIntegral<std::uint8_t>();

  const RoleBlock block(title, cards);
  const RoleBlock read(title, [&](int number) { return cards[static_cast<std::size_t>(number - 1)]; });
  Check(block.Title().text == title.view(), "the title as given");
  Check(block.Title().folded == FoldForSearch(title.view()), "the title folded");

  for (int number = 1; number <= kCardsPerRole; ++number) {
    const CardTexts& card = cards[static_cast<std::size_t>(number - 1)];
    const std::vector<std::string_view> pieces = FugePieces(card.description.view());
    const bool split = pieces.size() == 2;
    const std::string_view source = split ? pieces[0] : card.description.view();
    const std::string_view translation = split ? pieces[1] : std::string_view();

    const std::optional<StoredTranslation> stored = StoredTranslationOf(card.description);
    Check(stored.has_value() == split, "a stored translation exactly when two pieces");
    if (stored) {
      Check(stored->source.view() == source, "the stored source is the first piece");
      Check(stored->translation.view() == translation, "the stored translation is the second piece");
    }
    const struct {
      CardField field;
      std::string_view text;
    } fields[] = {{CardField::kName, card.name.view()},
                  {CardField::kSource, source},
                  {CardField::kStoredTranslation, translation}};
    for (const auto& f : fields) {
      const FieldView view = block.Card(number, f.field);
      Check(view.text == f.text, "each field's text as the split gives it");
      Check(view.folded == FoldForSearch(f.text), "each field folded");
      const FieldView other = read.Card(number, f.field);
      Check(other.text == view.text && other.folded == view.folded,
            "a block read card by card equals one made at once");
      if (view.folded.size() >= 2 && stretchLength >= 2) {
        const std::size_t at = stretchStart % (view.folded.size() - 1);
        PairSet stretch;
        stretch.Add(view.folded.substr(at, stretchLength));
        Check(block.CardPairs(number).Holds(stretch), "every stretch of a field passes its filter");
      }
    }
  }
  return 0;
}
