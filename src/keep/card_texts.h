// The description files of a data set as they are on the disk, read for
// storing translations into them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/types.h"

namespace cb {

inline constexpr int kCardsPerRole = 16;

struct CardText {
  // The role's folder name (936) as the role list titles it, and the card's number.
  Text role;
  int number = 0;
  // The description file's 936 path, and its name as the file system holds
  // it (found without regard to ASCII case, UTF-8 or raw GBK).
  Text path;
  std::string nativePath;
  // The description file's bytes as read.
  Bytes bytes;
  // The card's name, from its name file (empty when it has none).
  Text name;
};

// Card n of the role folder, when its description file exists and can be
// read (an empty file counts); nothing otherwise.
std::optional<CardText> ReadCardDescription(const Text& roleFolder, int number);

// Every card with a description file, role by role in the role list's
// order, cards 1 to 16 in order.
std::vector<CardText> ReadCardDescriptions(const Text& configuration);

// The card's place as the PO exchange names it: "<role>/<number>" (936).
Text CardPlace(const CardText& card);

}  // namespace cb
