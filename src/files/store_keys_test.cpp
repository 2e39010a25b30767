/*
 * Checks that picture store keys change with any change to the content, the drawing or the format
 * tag, and stay equal for equal inputs. It also checks that translation keys keep address and text
 * apart, and that a fingerprint reacts to every single-bit flip in both of its halves.
 * Fingerprints built from pieces, from a whole file and through PrintedFileReader must match the
 * fingerprint of the same bytes held in memory. Missing files, folders and files that shrank after
 * opening give no print at all.
 */
#include "files/store_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/fingerprint.h"
#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb {
namespace {

// Ten thousand bytes, so the cases below change position 0, the middle (5000) and the last byte
// (9999).
constexpr std::size_t kFile = 10000;
const std::string kContent(kFile, 'j');
// The base drawing; the cases below vary its four fields, named by them width, height, ratio and
// aspect mode, one at a time.
const PictureDrawing kCard{190, 140, 1000, 0};

// A copy of kContent with one byte replaced; every caller passes 'k', which differs from 'j', so
// exactly one byte changes.
std::string WithByte(std::size_t at, char byte) {
  std::string content = kContent;
  content[at] = byte;
  return content;
}

TEST(PictureStoreKeyTest, AnythingThatDiffersGivesAnotherKey) {
  struct Case {
    const char* name;
    std::string content;
    PictureDrawing drawing;
    const char* tag;
  };
  // Each case differs from the base in one respect only; "a zero byte more" shows that a trailing
  // '\0' counts toward the content, and "width and height swapped" shows that field order matters.
  const Case cases[] = {
      {"last byte changed", WithByte(kFile - 1, 'k'), kCard, "raw1"},
      {"first byte changed", WithByte(0, 'k'), kCard, "raw1"},
      {"a middle byte changed", WithByte(kFile / 2, 'k'), kCard, "raw1"},
      {"one byte more", kContent + "j", kCard, "raw1"},
      {"one byte less", kContent.substr(1), kCard, "raw1"},
      {"a zero byte more", kContent + '\0', kCard, "raw1"},
      {"another width", kContent, {191, 140, 1000, 0}, "raw1"},
      {"another height", kContent, {190, 141, 1000, 0}, "raw1"},
      {"width and height swapped", kContent, {140, 190, 1000, 0}, "raw1"},
      {"another ratio", kContent, {190, 140, 2000, 0}, "raw1"},
      {"a ratio a thousandth off", kContent, {190, 140, 1001, 0}, "raw1"},
      {"another aspect mode", kContent, {190, 140, 1000, 1}, "raw1"},
      {"another format", kContent, kCard, "raw2"},
  };
  // The key every case must differ from.
  const Bytes base = PictureStoreKey(kContent, kCard, "raw1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(PictureStoreKey(c.content, c.drawing, c.tag), base);
  }
}

TEST(PictureStoreKeyTest, TheSameContentGivesTheSameKey) {
  // A copy under another name is the same bytes: nothing else is asked for.
  const std::string copy(kContent);
  EXPECT_EQ(PictureStoreKey(copy, kCard, "raw1"), PictureStoreKey(kContent, kCard, "raw1"));
}

TEST(TranslationStoreKeyTest, AddressAndTextCannotRunIntoEachOther) {
  struct Case {
    const char* address;
    const char* text;
  };
  const Case cases[] = {
      {"http://a/t", "Deal 2 damage."},
      {"http://a/t", "Deal 2 damage. "},
      {"http://a/t", "deal 2 damage."},
      {"http://b/t", "Deal 2 damage."},
      {"http://a/tD", "eal 2 damage."},
      {"http://a/", "tDeal 2 damage."},
      {"", "http://a/tDeal 2 damage."},
      {"http://a/t", ""},
  };
  // Every ordered pair of cases, including each case with itself: keys must be equal exactly when
  // both sides are the same case.
  for (const Case& a : cases)
    for (const Case& b : cases) {
      // All cases are distinct, so comparing addresses tells whether the pair is the same case.
      const bool same = &a == &b;
      EXPECT_EQ(TranslationStoreKey(a.address, a.text) == TranslationStoreKey(b.address, b.text),
                same)
          << a.address << " | " << a.text << " vs " << b.address << " | " << b.text;
    }
}

TEST(FingerprintTest, EverySingleBitFlipChangesBothHalves) {
  // Lengths around the 8-byte steps, so the tail is covered too.
  for (const std::size_t length : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u}) {
    // Every byte is 0x5A, so any difference comes from the flipped bit alone.
    const std::string base(length, '\x5A');
    const Fingerprint original = FingerprintOf(base);
    // A separate copy of the same bytes gives the same print, so the print depends only on
    // content.
    EXPECT_EQ(FingerprintOf(std::string(base)), original);
    // One more zero byte changes the print, so the length is part of it.
    EXPECT_NE(FingerprintOf(base + '\0'), original) << length;
    for (std::size_t byte = 0; byte < length; ++byte)
      for (int bit = 0; bit < 8; ++bit) {
        std::string changed = base;
        // Flips one bit, giving 8 × length variants per length; for example, length 9 tries 72 of
        // them.
        changed[byte] = static_cast<char>(changed[byte] ^ (1 << bit));
        const Fingerprint other = FingerprintOf(changed);
        // Each half is checked on its own: one half changing while the other stays equal would
        // fail here.
        EXPECT_NE(other.high, original.high) << length << " " << byte << " " << bit;
        EXPECT_NE(other.low, original.low) << length << " " << byte << " " << bit;
      }
  }
  // The two halves in the order given, 16 lowercase hex digits each, with leading zeros kept.
  EXPECT_EQ(HexOf({0x0123456789ABCDEFull, 0xFEDCBA9876543210ull}),
            "0123456789abcdeffedcba9876543210");
}

// Content too big to hold at once is printed piece by piece: the same print
// however it is cut.
TEST(FingerprintTest, PiecesGiveTheWholeContentsPrint) {
  std::string content(1000, '\0');
  // A byte pattern that varies from position to position, so a piece fed twice or out of place
  // would change the print.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 + 7);
  for (const std::size_t length : {0u, 1u, 8u, 13u, 999u}) {
    const std::string_view whole(content.data(), length);
    for (const std::vector<std::size_t>& cuts :
         std::vector<std::vector<std::size_t>>{{1}, {3, 5}, {7, 9, 1}, {8}, {16, 2}, {1000}}) {
      // The total length is given before any piece is added.
      FingerprintPieces pieces(length);
      std::size_t at = 0;
      // For length 0 the loop never runs, so Finish is called with no pieces added.
      for (std::size_t k = 0; at < length; ++k) {
        // The last piece is clipped to what remains: length 13 cut by {3, 5} gives pieces of 3, 5,
        // 3 and 2.
        const std::size_t take = std::min(cuts[k % cuts.size()], length - at);
        pieces.Add(whole.substr(at, take));
        at += take;
      }
      EXPECT_EQ(pieces.Finish(), FingerprintOf(whole)) << length << " cut by " << cuts.front();
    }
  }
}

// A file read in pieces (1 MiB each) keys as its content does.
TEST(PictureStoreKeyTest, AFilesPrintKeysAsItsContent) {
  testsupport::TempFolder folder;
  // Two 1 MiB pieces plus 5 bytes, so the file read covers a partial last piece.
  std::string content((1 << 20) * 2 + 5, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 2654435761u) >> 13);
  // Lengths below one piece, exactly one piece, one piece plus 3, and the whole buffer.
  for (const std::size_t length : {std::size_t{5}, std::size_t{1} << 20, (std::size_t{1} << 20) + 3, content.size()}) {
    SCOPED_TRACE(length);
    const std::string bytes = content.substr(0, length);
    const Text path = LocalText(folder.Write("picture.jpg", bytes).string());
    // With 0 the file is printed at any length; asking for one byte more than it holds gives no
    // print, as checked below.
    const std::optional<ContentPrint> print = ContentPrintOfFile(path, 0);
    ASSERT_TRUE(print);
    EXPECT_EQ(print->length, length);
    // A key made from the file's print equals the key made from the same bytes in memory.
    EXPECT_EQ(PictureStoreKey(*print, kCard, "raw1"), PictureStoreKey(bytes, kCard, "raw1"));
    EXPECT_FALSE(ContentPrintOfFile(path, length + 1)) << "shorter than asked: not read";
  }
  // A missing path and a folder both give no print.
  EXPECT_FALSE(ContentPrintOfFile(LocalText((folder.path() / "missing.jpg").string()), 0));
  EXPECT_FALSE(ContentPrintOfFile(LocalText(folder.path().string()), 0)) << "a folder";
}

// Read through in pieces of any size, a file prints as its content does;
// one that shrank, a missing one or a folder give no print.
TEST(PrintedFileReaderTest, PrintsExactlyTheBytesItHandsOver) {
  testsupport::TempFolder folder;
  std::string content(300000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 2654435761u) >> 11);
  const Text path = LocalText(folder.Write("picture.jpg", content).string());
  // Piece sizes from single bytes up to 1 MiB; the largest exceeds the 300000-byte file.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
    SCOPED_TRACE(piece);
    PrintedFileReader reader(path);
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(reader.size(), content.size());
    // Some read by the caller, the rest by Finish.
    std::string got(std::min<std::size_t>(piece * 3, content.size()), '\0');
    std::size_t at = 0;
    while (at < got.size()) {
      // Each Read must hand over at least one byte until the requested span is filled.
      const std::int64_t n = reader.Read(got.data() + at, std::min(piece, got.size() - at));
      ASSERT_GT(n, 0);
      at += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(got, content.substr(0, got.size()));
    // Finish reads whatever the caller did not and prints every byte, both those handed over and
    // those it read itself.
    const std::optional<ContentPrint> print = reader.Finish();
    ASSERT_TRUE(print);
    EXPECT_EQ(PictureStoreKey(*print, kCard, "raw1"), PictureStoreKey(content, kCard, "raw1"));
  }
  {
    // Cut short after it was opened: what was read is not the file it opened.
    PrintedFileReader reader(path);
    ASSERT_TRUE(reader.open());
    // The file shrinks after opening, so Finish must refuse to give a print.
    std::filesystem::resize_file(folder.path() / "picture.jpg", 1000);
    EXPECT_FALSE(reader.Finish());
  }
  {
    // Grown after it was opened: the bytes up to its size then, and only those.
    folder.Write("picture.jpg", content);
    PrintedFileReader reader(path);
    // The file grows after the reader is made; open() is never called, and Finish still prints
    // only the first content.size() bytes.
    folder.Write("picture.jpg", content + "more");
    const std::optional<ContentPrint> print = reader.Finish();
    ASSERT_TRUE(print);
    EXPECT_EQ(PictureStoreKey(*print, kCard, "raw1"), PictureStoreKey(content, kCard, "raw1"));
  }
  // A missing file and a folder: open fails, Read returns -1 and Finish gives no print.
  for (const std::filesystem::path& refused : {folder.path() / "missing.jpg", folder.path()}) {
    PrintedFileReader reader(LocalText(refused.string()));
    char byte = 0;
    EXPECT_FALSE(reader.open());
    EXPECT_EQ(reader.Read(&byte, 1), -1);
    EXPECT_FALSE(reader.Finish());
  }
}

}  // namespace
}  // namespace cb
