/*
 * Reads and writes PO files through the gettext-po library, turning its messages into PoEntry
 * values and back. The library reports problems through the two callbacks in kHandler. They append
 * to the Complaints object that the thread_local `complaints` points at, and a fatal one jumps
 * back to the setjmp in ReadPoFile or WritePoFile. Each of those two sets `complaints` before its
 * first library call and clears it after its last. A write goes to a temporary file beside the
 * target, committed only when no complaint came.
 */
#include "platform/po/po_file.h"

#include <gettext-po.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sys/replace_file.h"

namespace cb::platform {
namespace {

// The library calls back on every problem and must not return from a fatal
// one: the call that met it is left through longjmp. Only C frames of the
// library lie between, and no object of ours with a destructor.
struct Complaints {
  std::vector<std::string> messages;
  std::jmp_buf fatal;
};
// Thread-local, so reads and writes on different threads keep separate complaint lists.
thread_local Complaints* complaints = nullptr;

// Prefixes "file:line: " when a filename comes with the message. A line number of (size_t)-1 gives
// only "file: ". Trailing newlines are dropped so each complaint is one line.
void Note(const char* filename, std::size_t lineno, const char* text) {
  std::string line;
  if (filename != nullptr) {
    line += filename;
    if (lineno != static_cast<std::size_t>(-1)) line += ":" + std::to_string(lineno);
    line += ": ";
  }
  line += text != nullptr ? text : "";
  while (!line.empty() && line.back() == '\n') line.pop_back();
  complaints->messages.push_back(std::move(line));
}

void OnError(int severity, po_message_t, const char* filename, std::size_t lineno, std::size_t,
             int, const char* text) {
  // Warnings are dropped: they neither reach `errors` nor stop a write from being committed.
  if (severity == PO_SEVERITY_WARNING) return;
  Note(filename, lineno, text);
  // The jump returns to the setjmp that set `fatal`, so this callback never returns for a fatal
  // error.
  if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(complaints->fatal, 1);
}

// Reports a problem involving two messages; both locations are recorded, as two complaints.
void OnError2(int severity, po_message_t, const char* filename1, std::size_t lineno1, std::size_t,
              int, const char* text1, po_message_t, const char* filename2, std::size_t lineno2,
              std::size_t, int, const char* text2) {
  if (severity == PO_SEVERITY_WARNING) return;
  Note(filename1, lineno1, text1);
  Note(filename2, lineno2, text2);
  if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(complaints->fatal, 1);
}

const po_xerror_handler kHandler = {OnError, OnError2};

std::string OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Takes the value after "charset=" up to a semicolon, space or tab. Example: "text/plain;
// charset=UTF-8" gives "UTF-8". The field's string is released with free.
std::string CharsetOf(const char* header) {
  if (header == nullptr) return {};
  char* field = po_header_field(header, "Content-Type");
  if (field == nullptr) return {};
  std::string contentType(field);
  std::free(field);
  const std::size_t at = contentType.find("charset=");
  if (at == std::string::npos) return {};
  std::string charset = contentType.substr(at + 8);
  const std::size_t end = charset.find_first_of("; \t");
  return end == std::string::npos ? charset : charset.substr(0, end);
}

// Fills the in-memory file from the entries (a separate frame: no C++
// object lives across a longjmp out of the library).
void Fill(po_file_t file, const std::string& header, const std::vector<PoEntry>& entries) {
  // The iterator starts in the empty new file, so the header goes first as the msgid "" entry,
  // followed by the entries in order.
  po_message_iterator_t at = po_message_iterator(file, nullptr);
  po_message_t head = po_message_create();
  po_message_set_msgid(head, "");
  po_message_set_msgstr(head, header.c_str());
  po_message_insert(at, head);
  for (const PoEntry& entry : entries) {
    po_message_t message = po_message_create();
    // No msgctxt is written for an empty context; Collect maps an absent one back to empty.
    if (!entry.context.empty()) po_message_set_msgctxt(message, entry.context.c_str());
    po_message_set_msgid(message, entry.source.c_str());
    po_message_set_msgstr(message, entry.translation.c_str());
    if (!entry.extractedComments.empty())
      po_message_set_extracted_comments(message, entry.extractedComments.c_str());
    if (entry.fuzzy) po_message_set_fuzzy(message, 1);
    po_message_insert(at, message);
  }
  po_message_iterator_free(at);
}

void Collect(po_file_t file, PoRead& read) {
  read.charset = CharsetOf(po_file_domain_header(file, nullptr));
  po_message_iterator_t at = po_message_iterator(file, nullptr);
  while (po_message_t message = po_next_message(at)) {
    const char* msgid = po_message_msgid(message);
    if (po_message_is_obsolete(message) || msgid == nullptr) continue;
    // An empty msgid with a context is an ordinary entry; only one without a context is the
    // header.
    if (msgid[0] == '\0' && po_message_msgctxt(message) == nullptr) continue;  // the header
    PoEntry entry;
    entry.context = OrEmpty(po_message_msgctxt(message));
    entry.source = msgid;
    entry.translation = OrEmpty(po_message_msgstr(message));
    entry.fuzzy = po_message_is_fuzzy(message) != 0;
    entry.extractedComments = OrEmpty(po_message_extracted_comments(message));
    // Trailing newlines are trimmed so comments match their joined form in PoEntry.
    while (!entry.extractedComments.empty() && entry.extractedComments.back() == '\n')
      entry.extractedComments.pop_back();
    read.entries.push_back(std::move(entry));
  }
  po_message_iterator_free(at);
}

}  // namespace

PoRead ReadPoFile(const std::string& nativePath) {
  PoRead read;
  Complaints here;
  complaints = &here;
  // Set between setjmp and a possible longjmp: volatile keeps its value.
  po_file_t volatile file = nullptr;
  // setjmp returns 0 on the first pass and nonzero after a fatal callback has jumped back.
  if (setjmp(here.fatal) == 0) {
    file = po_file_read(nativePath.c_str(), &kHandler);
    if (file != nullptr) Collect(file, read);
  } else {
    // Collect may have stopped halfway, so partial entries are dropped.
    read.entries.clear();
  }
  if (file != nullptr) po_file_free(file);
  complaints = nullptr;
  read.errors = std::move(here.messages);
  // When no file was read and the library gave no complaint, a message naming the path is added so
  // a failed read always has an error.
  if (file == nullptr && read.errors.empty()) read.errors.push_back("无法读取 " + nativePath);
  return read;
}

std::optional<std::string> WritePoFile(const std::string& nativePath, const std::string& header,
                                       const std::vector<PoEntry>& entries) {
  const TempFile temp = ReserveTempFileBeside(nativePath);
  if (temp.error) return temp.error->reason + "：" + nativePath;
  Complaints here;
  complaints = &here;
  po_file_t file = po_file_create();
  // A failed write shows only through the callbacks; any recorded complaint, fatal or not, stops
  // the commit below.
  if (setjmp(here.fatal) == 0) {
    Fill(file, header, entries);
    po_file_write(file, temp.path.c_str(), &kHandler);
  }
  po_file_free(file);
  complaints = nullptr;
  if (!here.messages.empty()) {
    // The temporary file is removed and the first complaint returned, leaving the target
    // untouched.
    std::remove(temp.path.c_str());
    return here.messages.front();
  }
  if (const std::optional<FileError> error = CommitTempFile(temp.path, nativePath))
    return error->reason + "：" + nativePath;
  return std::nullopt;
}

}  // namespace cb::platform
