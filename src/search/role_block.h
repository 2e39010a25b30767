// One role's texts as the search index keeps them: each text once as it is
// and, when folding changes it, once folded, all in one buffer. Immutable
// once made, so a finished block can be handed to another thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace cb::search {

inline constexpr int kCardsPerRole = 16;

// A card as its files hold it: the name, and the description with its
// stored translation behind "#FUGE#" if it has one.
struct CardTexts {
  Text name;
  Text description;
};
using RoleCards = std::array<CardTexts, kCardsPerRole>;

// A text and its folded form (FoldForSearch).
struct FieldView {
  std::string_view text;
  std::string_view folded;
};

enum class CardField { kName, kSource, kStoredTranslation };

// The byte pairs of a folded text as a 512-bit set: a word can only occur
// in a text whose set holds all of the word's pairs, which lets a search
// pass over most descriptions without reading them.
struct PairSet {
  std::array<std::uint64_t, 8> bits{};

  void Add(std::string_view folded);
  bool Holds(const PairSet& other) const {
    for (std::size_t i = 0; i < bits.size(); ++i) {
      if ((bits[i] & other.bits[i]) != other.bits[i]) return false;
    }
    return true;
  }
};

// A single text kept with its folded form (a translation received later).
class FoldedText {
 public:
  explicit FoldedText(std::string_view text);
  FieldView View() const;
  std::size_t HeldBytes() const { return sizeof *this + bytes_.capacity(); }

 private:
  std::string bytes_;
  std::uint32_t textSize_ = 0;
};

class RoleBlock {
 public:
  RoleBlock() = default;

  // The description is its source and stored translation as
  // StoredTranslationOf gives them, all source when it gives none.
  RoleBlock(const Text& title, const RoleCards& cards);

  // The same from the cards as `read` gives them, numbers 1..16. Each card
  // is asked for twice, once to measure it and once to copy it, so that no
  // more than one card's texts are held beside the block while it is made.
  using CardReader = std::function<CardTexts(int number)>;
  RoleBlock(const Text& title, const CardReader& read);

  FieldView Title() const { return View(0); }

  // The field of card number 1..16.
  FieldView Card(int number, CardField field) const {
    return View(1 + (number - 1) * 3 + static_cast<int>(field));
  }

  // Whether card number 1..16's description splits into a source and a
  // stored translation (which may be empty), as the card panel splits it.
  bool HasStoredTranslation(int number) const { return (stored_ >> (number - 1) & 1u) != 0; }

  // The byte pairs of the card's folded name, source and stored translation;
  // every pair for a card whose texts are short (reading them costs no more
  // than the set would).
  const PairSet& CardPairs(int number) const;

  // Memory held by the block, its own size included.
  std::size_t HeldBytes() const {
    return sizeof *this + bytes_.capacity() + narrow_.capacity() * sizeof(std::uint16_t) +
           wide_.capacity() * sizeof(std::uint32_t) + pairs_.capacity() * sizeof(PairSet);
  }

  // Cards whose texts fold to at most this many bytes keep no pair set.
  static constexpr std::size_t kShortCard = 160;

 private:
  static constexpr int kFields = 1 + kCardsPerRole * 3;

  FieldView View(int field) const;
  std::size_t Mark(int k) const { return narrow_.empty() ? wide_[static_cast<std::size_t>(k)] : narrow_[static_cast<std::size_t>(k)]; }

  // Field f's text starts at mark 2f; its folded form, unless the text folds
  // to itself, at mark 2f + 1; the next field at mark 2f + 2. Marks are 16
  // bits wide while the block is under 64 KB, so that a role of short texts
  // takes little more than its texts.
  std::string bytes_;
  std::vector<std::uint16_t> narrow_;
  std::vector<std::uint32_t> wide_;
  std::uint64_t selfFolded_ = 0;  // bit f: field f folds to itself
  std::vector<PairSet> pairs_;    // of the cards in `paired_`, in card order
  std::uint16_t paired_ = 0;      // bit n - 1: card n has a pair set
  std::uint16_t stored_ = 0;      // bit n - 1: card n has a stored translation
};

}  // namespace cb::search
