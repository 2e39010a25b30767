// A batch import run as its own process, for the test that kills it at
// random moments: keep-kill-helper PO-FILE CONFIGURATION UNDO-FOLDER.
#include <iostream>

#include "keep/po_command.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string configuration = argv[2];
  return cb::RunPoCommand(
      {"--import-po", argv[1], configuration},
      [](const cb::Text& folder) { return std::optional<cb::Text>(folder); }, argv[3], std::cout,
      std::cerr);
}
