/*
 * Turns the template calls into changes on the list: each call first checks the element index
 * against the list's layouts through Element, then gives the list a rectangle, a font, a purpose
 * or an item value. Font blocks are decoded here into a face and a pixel size. Texts are cut to
 * the kept length and converted once. Pictures are scaled and text lines laid out before the list
 * stores them.
 */
#include "platform/ui/element_template.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/boxed_text.h"
#include "platform/ui/fonts.h"
#include "platform/ui/qt_text.h"

namespace cb::platform {
namespace {

// The face field of a font block; the pixel size follows it at byte offset 64.
constexpr std::size_t kFaceBytes = 64;

// Null for a null template or an index outside the list's layouts. The pointer points into the
// list's layout vector, so anything that makes that vector grow can leave it dangling.
const ElementLayout* Element(TemplateHandle templ, int element) {
  if (!templ || element < 0 || static_cast<std::size_t>(element) >= templ->elements().size())
    return nullptr;
  return &templ->elements()[static_cast<std::size_t>(element)];
}

// Little-endian: byte i fills bits 8i to 8i+7, so the bytes 10 00 00 00 read as 16.
std::int32_t ReadInt32Le(const Bytes& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(bytes.at(offset + i)) << (8 * i);
  return static_cast<std::int32_t>(value);
}

// The font a font block names.
QFont FontFromBlock(const Bytes& fontBlock) {
  QString face;
  // Reads UTF-16LE units two bytes at a time, stopping at a zero unit, the end of the 64-byte
  // field (at most 32 units) or the end of the block; an odd last byte is ignored.
  for (std::size_t i = 0; i + 1 < kFaceBytes && i + 1 < fontBlock.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(fontBlock.at(i) | (fontBlock.at(i + 1) << 8));
    if (unit == 0) break;
    face.append(QChar(unit));
  }
  // A block shorter than 68 bytes gives pixel size 0, which MakeFont takes as Qt's default size.
  const int pixelSize = fontBlock.size() >= kFaceBytes + 4 ? ReadInt32Le(fontBlock, kFaceBytes) : 0;
  // An empty face, from a leading zero unit or a short block, asks for the default face.
  return MakeFont(face.isEmpty() ? DefaultFace() : face, pixelSize);
}

// The first `kept` characters of a 936 text. A character takes at most two
// bytes, so 2 * kept + 2 bytes give more than kept of them; the one cut at
// the end, which may have lost its trail byte, is beyond what is kept.
QString LeadingQString(const Text& text, qsizetype kept) {
  // For kElementTextKept 4097 this is 8196 bytes.
  const std::size_t bytes = 2 * static_cast<std::size_t>(kept) + 2;
  QString piece = ToQString(text.size() <= bytes ? text : Text(text.view().substr(0, bytes)));
  if (piece.size() > kept) piece.truncate(WholeCharacterCut(piece, kept));
  return piece;
}

}  // namespace

TemplateHandle ControlGetBindControl(IcoListboxEx* list) {
  if (!list) return nullptr;
  // Only a direct child counts, so each list gets one template; the new one becomes the list's
  // child and is found on later calls.
  if (auto* bound = list->findChild<ElementTemplate*>(QString(), Qt::FindDirectChildrenOnly))
    return bound;
  return new ElementTemplate(list);
}

void ControlInsertElem(TemplateHandle templ, int count) {
  // The new elements go at the end, so existing element indices stay as they are.
  if (templ) templ->list()->appendElements(count);
}

void ControlSetElemAttribute_Imsge(TemplateHandle templ, int element, int left, int top,
                                   int width, int height) {
  if (!Element(templ, element)) return;
  NoteDrawnSide(std::max(width, height));
  templ->list()->setImageElement(element, QRect(left, top, width, height));
}

void ControlSetElemAttribute_Text(TemplateHandle templ, int element, int left, int top,
                                  int width, int height, const Bytes& fontBlock) {
  if (Element(templ, element))
    templ->list()->setTextElement(element, QRect(left, top, width, height),
                                  FontFromBlock(fontBlock));
}

void ControlSetElemPurpose(TemplateHandle templ, int element, ElementPurpose purpose) {
  // The element index goes to the list as given.
  if (templ) templ->list()->setElementPurpose(element, purpose);
}

PictureFit ControlGetElemFit(TemplateHandle templ, int element) {
  const ElementLayout* layout = Element(templ, element);
  // An unknown element or a null template gives a default PictureFit, the empty box.
  if (!layout) return PictureFit{};
  return PictureFit{layout->rect.size(), templ->list()->pictureRatio()};
}

void ControlSetElemData_Imsge(TemplateHandle templ, int itemIndex, int element,
                              const Picture& picture) {
  const ElementLayout* layout = Element(templ, element);
  if (!layout || itemIndex < 0 || itemIndex >= templ->list()->itemCount()) return;
  ElementValue value;
  value.given = picture;
  // Only a picture element gets a scaled copy; any other kind stores just the given picture.
  if (layout->kind == ElementLayout::Kind::Image)
    value.picture = templ->list()->fitElementPicture(element, picture);
  templ->list()->setElementValue(itemIndex, element, value, true, false);
}

// The cutting and conversion happen here, on the thread that makes the value.
ElementText::ElementText(const Text& text) : text_(LeadingQString(text, kElementTextKept)) {}

void ControlSetElemData_Text(TemplateHandle templ, int itemIndex, int element, const Text& text,
                             std::optional<std::int32_t> extra) {
  ControlSetElemData_Text(templ, itemIndex, element, ElementText(text), extra);
}

void ControlSetElemData_Text(TemplateHandle templ, int itemIndex, int element,
                             const ElementText& text, std::optional<std::int32_t> extra) {
  const ElementLayout* layout = Element(templ, element);
  if (!layout || itemIndex < 0 || itemIndex >= templ->list()->itemCount()) return;
  ElementValue value;
  value.text = text.text();
  // The value is taken bit for bit: -1 gives 0xFFFFFFFF, opaque white.
  if (extra) value.colour = static_cast<QRgb>(static_cast<std::uint32_t>(*extra));
  // Lines are laid out only for a text element; any other kind keeps the text and colour with no
  // lines.
  if (layout->kind == ElementLayout::Kind::Text)
    value.lines = BoxedText::Block(value.text, layout->font, layout->rect.size());
  templ->list()->setElementValue(itemIndex, element, value, false, true);
}

}  // namespace cb::platform
