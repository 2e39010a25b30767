/*
 * Ties the card panel and the card view to writing translations into the data's description files,
 * undoing the newest write, and PO export and import. Each action returns early while busy_, marks
 * busy, and does its file work on the Decode lane of BackgroundWork. It then posts back to the
 * window's thread to clear busy, announce written files through ownFilesWritten, refresh the shown
 * cards, refresh the undo command and show a summary. Batches are first planned (read, check the
 * file is unchanged, compose), then confirmed, then written with progress and cancel. received_
 * holds this folder's machine translations with the source each was made from.
 */
#include "app/keeping/keeping.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QProgressDialog>
#include <chrono>
#include <set>

#include "app/keeping/keep_dialogs.h"
#include "files/card_files.h"
#include "files/path_join.h"
#include "keep/card_texts.h"
#include "keep/description_edit.h"
#include "keep/undo_journal.h"
#include "platform/sys/native_path.h"
#include "platform/ui/qt_text.h"
#include "text/local.h"
#include "text/stored_translation.h"

namespace cb {
namespace {

// Progress is posted to the window at most this often: a batch of
// thousands of small files would otherwise flood its queue.
constexpr std::chrono::milliseconds kProgressEvery{15};

// Shorthand for turning a Text into a QString for the dialogs.
QString Q(const Text& text) { return platform::ToQString(text); }

// The translation as typed, refused in the view's words when 936 cannot
// hold a character: each named as itself and as U+XXXX.
QString Unrepresentable(const Translation936& translation) {
  // Each code point 936 cannot hold is named as itself and in hex, padded to four digits and
  // upper-cased. For example, 0x1F600 becomes "U+1F600".
  QStringList named;
  for (const char32_t point : translation.unrepresentable)
    named << QStringLiteral("“%1”（U+%2）")
                 .arg(QString::fromUcs4(&point, 1))
                 .arg(static_cast<uint>(point), 4, 16, QLatin1Char('0'))
                 .toUpper();
  return QStringLiteral("译文里有 GBK（代码页 936）无法保存的字符：%1。请换成别的字再保存。").arg(named.join(u'、'));
}

// What the window showed of the card when the user began: its source and
// its stored translation (empty: none). The file must still hold them.
struct SeenCard {
  Text source;
  Text stored;
};

// Stored: the window showed a translation already in the file, so both the source and that
// translation must still be there. Translated: a machine translation was shown, so the file must
// hold the source and no stored translation. For any other origin, the description shown is taken
// as the source.
SeenCard SeenOf(const ShownCard& card) {
  switch (card.origin) {
    case DescriptionOrigin::Stored:
      return {card.source, card.description};
    case DescriptionOrigin::Translated:
      return {card.source, {}};
    default:
      return {card.description, {}};
  }
}

// The file still holds what was seen, read as the card panel reads it now
// (raw 936) or as a card file from another editor is read.
bool StillAsSeen(const Bytes& file, const SeenCard& seen) {
  // First, the file is read the way the card panel reads it: as 936 bytes, with source and stored
  // translation taken apart.
  if (DescriptionSource(file) == seen.source && StoredTranslationIn(file) == seen.stored) return true;
  // Otherwise the bytes up to the first NUL are read as raw text and parsed in the other editor's
  // stored-translation form. Without that form, the raw text must equal the source and nothing may
  // be stored.
  const Text raw(file.view().substr(0, file.view().find('\0')));
  if (const auto pieces = StoredTranslationOf(raw)) return pieces->source == seen.source && pieces->translation == seen.stored;
  return raw == seen.source && seen.stored.empty();
}

// A skip whose reason is given in UTF-8 and turned into local text for the summary.
FileOutcome Skipped(const Text& path, std::string_view reasonUtf8) {
  return {path, WriteOutcome::kSkipped, LocalText(reasonUtf8)};
}

QFileDialog* PoFileDialog(QWidget& parent, const QString& title, bool save) {
  auto* dialog = new QFileDialog(&parent, title);
  // The object name tells the save dialog from the open dialog.
  dialog->setObjectName(save ? QStringLiteral("poSaveDialog") : QStringLiteral("poOpenDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setNameFilters({QStringLiteral("PO 文件 (*.po)"), QStringLiteral("所有文件 (*)")});
  if (save) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets ".po" added.
    dialog->setDefaultSuffix(QStringLiteral("po"));
  } else {
    dialog->setFileMode(QFileDialog::ExistingFile);
  }
  return dialog;
}

}  // namespace

// Commands are made before the signals are connected. RefreshUndo then sets the undo command from
// whatever record is already on disk.
Keeping::Keeping(QWidget& window, platform::IcoListboxEx* cardList, CardPanel& cards, CardViewHost& cardView,
                 BackgroundWork& work, std::string undoFolder, QObject* parent)
    : QObject(parent),
      window_(window),
      cards_(cards),
      cardView_(cardView),
      work_(work),
      undoFolder_(std::move(undoFolder)) {
  setObjectName(QStringLiteral("keeping"));
  MakeCommands(window, cardList);
  connect(&cardView, &CardViewHost::saveRequested, this, &Keeping::SaveCard);
  connect(&cards, &CardPanel::translationReceived, this,
          [this](const Text& role, int number, const Text& translation) {
            // Shown rows count from zero and card numbers from 1. A translation is kept only while
            // its card is still shown for that role and has a source. That source is kept so that
            // a later write can check the file still holds it.
            const ShownCard* card = cards_.shownCard(number - 1);
            if (!card || card->role != role || card->source.empty()) return;
            received_[{role.bytes(), number}] = Received{translation, card->source};
          });
  RefreshUndo();
}

Keeping::~Keeping() = default;

void Keeping::MakeCommands(QWidget& window, platform::IcoListboxEx* cardList) {
  const auto command = [&](const QString& name, const QString& objectName, const QKeySequence& key,
                           Qt::ShortcutContext context, std::function<void()> run) {
    auto* action = new QAction(name, &window);
    action->setObjectName(objectName);
    // An empty key sequence leaves the action without a shortcut.
    if (!key.isEmpty()) action->setShortcut(key);
    action->setShortcutContext(context);
    connect(action, &QAction::triggered, this, std::move(run));
    return action;
  };
  commands_.edit = command(QStringLiteral("编辑译文"), QStringLiteral("editTranslationAction"),
                           QKeySequence(Qt::Key_F2), Qt::WidgetShortcut, [this, cardList] {
                             const int row = cardList->currentItem();
                             if (row >= 0 && cards_.shownCard(row)) cardView_.Edit(row);
                           });
  commands_.storeRole = command(QStringLiteral("把译文写入数据…"), QStringLiteral("storeRoleAction"), {},
                                Qt::WidgetShortcut, [this] { StoreRole(); });
  commands_.storeAll = command(QStringLiteral("把译文写入数据…"), QStringLiteral("storeAllAction"), {},
                               Qt::WidgetShortcut, [this] { StoreAll(); });
  // Undo uses a window-wide shortcut, so Ctrl+Z reaches it from anywhere in the window.
  commands_.undo = command(QStringLiteral("撤销"), QStringLiteral("undoWriteAction"), QKeySequence::Undo,
                           Qt::WindowShortcut, [this] { Undo(); });
  commands_.exportRole = command(QStringLiteral("导出为 PO…"), QStringLiteral("exportRolePoAction"), {},
                                 Qt::WidgetShortcut, [this] { ExportPo(false); });
  commands_.exportAll = command(QStringLiteral("导出为 PO…"), QStringLiteral("exportAllPoAction"), {},
                                Qt::WidgetShortcut, [this] { ExportPo(true); });
  commands_.importPo = command(QStringLiteral("从 PO 导入…"), QStringLiteral("importPoAction"), {},
                               Qt::WidgetShortcut, [this] { ImportPo(); });
  // Undo starts disabled until RefreshUndo finds a record.
  commands_.undo->setEnabled(false);
}

// Read fresh on each call, so work started after another folder opens uses the new folder.
Text Keeping::Configuration() const { return cards_.data().configuration; }

// Translations received for the previous folder no longer match any file here.
void Keeping::DataOpened() { received_.clear(); }

void Keeping::SetBusy(bool busy) {
  busy_ = busy;
  // Every command that starts file work is disabled while a batch runs; undo also depends on a
  // record being there.
  for (QAction* action : {commands_.storeRole, commands_.storeAll, commands_.exportRole, commands_.exportAll,
                          commands_.importPo})
    action->setEnabled(!busy);
  commands_.undo->setEnabled(undoable_ && !busy);
}

// Whether a record is there is read off the window's thread: the newest
// record is read whole to be sure it is.
void Keeping::RefreshUndo() {
  // The check runs off the window's thread. Its answer is posted back through owner, and only
  // there are undoable_ and the action changed.
  work_.Run(WorkLane::Decode, kLaterPriority, [this, owner = GuardOf(this), &work = work_, folder = undoFolder_] {
    const bool any = NewestUndoRecord(folder).has_value();
    work.Post(owner, [this, any] {
      undoable_ = any;
      commands_.undo->setEnabled(undoable_ && !busy_);
    });
  });
}

void Keeping::SaveCard(const Text& role, int number, const QString& text) {
  // Every exit answers the view for this card. An empty reason means the save went through.
  const auto answer = [this, role, number](const QString& reason) { cardView_.SaveFinished(role, number, reason); };
  if (busy_) return answer(QStringLiteral("上一次写入还没有结束，请稍后再保存。"));
  // The text is converted to 936 first. text is empty when some character cannot be held, and the
  // view is then told which ones.
  const Translation936 translation = TranslationFromUtf16(text.toStdU16String());
  if (!translation.text) return answer(Unrepresentable(translation));
  const ShownCard* card = cards_.shownCard(number - 1);
  // The card must still be shown for the same role, or the save is refused before any file is
  // read.
  if (!card || card->role != role) return answer(QStringLiteral("这张卡牌已不在列表中，没有保存。"));
  SetBusy(true);
  work_.Run(WorkLane::Decode, kVisiblePriority,
            [this, owner = GuardOf(this), &work = work_, folder = undoFolder_, roleFolder = PathJoin(Configuration(), role),
             role, number, seen = SeenOf(*card), wanted = *translation.text] {
              Text reason;
              QStringList written;
              const std::optional<CardText> file = ReadCardDescription(roleFolder, number);
              if (!file) {
                reason = LocalText("描述文件已不存在或无法读取，没有保存。");
              } else if (!StillAsSeen(file->bytes, seen)) {
                reason = LocalText("打开之后文件在磁盘上被改过，没有保存。请关闭卡牌再打开，看过新内容后再改。");
              } else if (ComposedDescription composed = ComposeDescription(file->bytes, wanted); !composed.bytes) {
                reason = composed.reason;
              } else if (*composed.bytes != file->bytes) {
                const BatchOutcome outcome =
                    ExecuteWrites({{file->path, file->nativePath, file->bytes, std::move(*composed.bytes)}}, folder);
                if (outcome.files.front().outcome == WriteOutcome::kWritten) {
                  written << QFile::decodeName(file->nativePath.c_str());
                } else {
                  reason = outcome.files.front().reason;
                }
              }
              work.Post(owner, [this, role, number, reason, written] {
                SetBusy(false);
                if (!written.isEmpty()) {
                  emit ownFilesWritten(written);
                  // Only that card is refreshed, and only when its role is still the one shown.
                  if (cards_.role() == role) cards_.RefreshCards({number});
                  RefreshUndo();
                }
                cardView_.SaveFinished(role, number, reason.empty() ? QString() : Q(reason));
              });
            });
}

void Keeping::StoreRole() {
  ReceivedMap wanted;
  // Looks at every slot of the shown role; empty slots give null.
  for (int row = 0; row < kCardCount; ++row) {
    const ShownCard* card = cards_.shownCard(row);
    // Only unsaved machine translations that have a source are wanted.
    if (card && card->origin == DescriptionOrigin::Translated && !card->source.empty())
      wanted[{card->role.bytes(), card->number}] = Received{card->description, card->source};
  }
  Store(std::move(wanted));
}

void Keeping::StoreAll() {
  // Starts from every translation received for this folder; the shown role's cards then take
  // precedence.
  ReceivedMap wanted = received_;
  // The role shown as it is now: a card it shows as stored has nothing to
  // write, whatever was received for it before.
  for (int row = 0; row < kCardCount; ++row) {
    const ShownCard* card = cards_.shownCard(row);
    if (!card) continue;
    if (card->origin == DescriptionOrigin::Translated && !card->source.empty()) {
      wanted[{card->role.bytes(), card->number}] = Received{card->description, card->source};
    } else {
      // Any shown card that is not an unsaved machine translation removes what was received for it
      // earlier.
      wanted.erase({card->role.bytes(), card->number});
    }
  }
  Store(std::move(wanted));
}

void Keeping::Store(ReceivedMap wanted) {
  if (busy_) return;
  const QString title = QStringLiteral("把译文写入数据");
  // Nothing wanted gives a summary at once; busy is never set.
  if (wanted.empty()) {
    ShowSummary(window_, title, {QStringLiteral("没有要写入的译文：这里显示的卡牌没有本次收到的机器译文。"), {}});
    return;
  }
  SetBusy(true);
  work_.Run(WorkLane::Decode, kNormalPriority,
            [this, owner = GuardOf(this), &work = work_, configuration = Configuration(), wanted = std::move(wanted),
             title] {
              std::vector<PlannedWrite> writes;
              std::vector<FileOutcome> skipped;
              // Distinct role names of the cards to write, counted for the question.
              std::set<std::string> roles;
              for (const auto& [key, received] : wanted) {
                const Text role(key.first);
                const int number = key.second;
                const std::optional<CardText> file = ReadCardDescription(PathJoin(configuration, role), number);
                if (!file) {
                  // When the file cannot be read, the summary still names the path the description
                  // file would have.
                  skipped.push_back(Skipped(CardFilesOf(PathJoin(configuration, role), number).description,
                                            "描述文件已不存在或无法读取"));
                  continue;
                }
                // The file must hold the translation's source and no stored translation, as it did
                // when the machine translation was shown.
                if (!StillAsSeen(file->bytes, {received.source, {}})) {
                  skipped.push_back(Skipped(file->path, "原文或已保存的译文在磁盘上变了，这条译文不再对应"));
                  continue;
                }
                ComposedDescription composed = ComposeDescription(file->bytes, received.translation);
                if (!composed.bytes) {
                  skipped.push_back({file->path, WriteOutcome::kSkipped, composed.reason});
                  continue;
                }
                // Only roles with a write are counted, so skipped cards add no roles to the
                // question.
                roles.insert(key.first);
                writes.push_back({file->path, file->nativePath, file->bytes, std::move(*composed.bytes)});
              }
              work.Post(owner, [this, writes = std::move(writes), skipped = std::move(skipped),
                                roleCount = roles.size(), title]() mutable {
                SetBusy(false);
                // Nothing to write: the summary lists the skips, and no question is asked.
                if (writes.empty()) {
                  ShowSummary(window_, title, SummarizeWrites(skipped, false));
                  return;
                }
                const std::size_t cardCount = writes.size();
                // The writes and skips are held in a shared pair, so the callback copies a pointer
                // rather than the vectors. They are moved out only when the user answers yes.
                auto plan = std::make_shared<std::pair<std::vector<PlannedWrite>, std::vector<FileOutcome>>>(
                    std::move(writes), std::move(skipped));
                AskBeforeWriting(window_, cardCount, roleCount, [this, plan, title] {
                  WritePlanned(std::make_shared<const std::vector<PlannedWrite>>(std::move(plan->first)),
                               std::move(plan->second), title);
                });
              });
            });
}

void Keeping::WritePlanned(std::shared_ptr<const std::vector<PlannedWrite>> writes,
                           std::vector<FileOutcome> skipped, QString title) {
  // Another action may have started between the question and the answer; this write then does
  // nothing.
  if (busy_) return;
  SetBusy(true);
  progress_ = OpenWriteProgress(window_, writes->size());
  // Each batch gets a fresh flag. Cancelling the dialog sets it, and the worker reads it between
  // files.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  connect(progress_, &QProgressDialog::canceled, this, [cancel = cancel_] { cancel->store(true); });
  work_.Run(WorkLane::Decode, kNormalPriority,
            [this, owner = GuardOf(this), &work = work_, folder = undoFolder_, cancel = cancel_,
             writes = std::move(writes), skipped = std::move(skipped), title]() mutable {
              // last starts one interval back, so the first report is posted at once.
              auto last = std::chrono::steady_clock::now() - kProgressEvery;
              BatchOutcome outcome = ExecuteWrites(*writes, folder, [&](std::size_t done, std::size_t total) {
                // Returns false once the dialog was cancelled; outcome.cancelled then tells the
                // summary.
                if (cancel->load()) return false;
                const auto now = std::chrono::steady_clock::now();
                // Posts at most once per kProgressEvery, but always on done == total, so the bar
                // ends full.
                if (done == total || now - last >= kProgressEvery) {
                  last = now;
                  work.Post(owner, [this, done, total] {
                    // progress_ is checked before use, since it may be unset by the time the post
                    // runs.
                    if (progress_) ShowWriteProgress(*progress_, done, total);
                  });
                }
                return true;
              });
              // Named here: thousands of names are no work for the window's thread.
              QStringList written;
              // outcome.files is read index by index alongside writes, so file i is the outcome of
              // write i.
              for (std::size_t i = 0; i < writes->size(); ++i)
                if (outcome.files[i].outcome == WriteOutcome::kWritten)
                  written << QFile::decodeName((*writes)[i].nativePath.c_str());
              // Planning skips come first, then each file of the batch, so the summary counts
              // both.
              skipped.insert(skipped.end(), outcome.files.begin(), outcome.files.end());
              work.Post(owner, [this, written = std::move(written), files = std::move(skipped),
                                cancelled = outcome.cancelled, title] {
                // The progress dialog is closed here because it never closes itself.
                if (progress_) progress_->close();
                SetBusy(false);
                if (!written.isEmpty()) {
                  emit ownFilesWritten(written);
                  // The whole shown role is reloaded, since any of its cards may have been
                  // written.
                  if (!cards_.role().empty()) cards_.ReloadCards(cards_.role());
                }
                RefreshUndo();
                ShowSummary(window_, title, SummarizeWrites(files, cancelled));
              });
            });
}

void Keeping::Undo() {
  if (busy_ || !undoable_) return;
  SetBusy(true);
  work_.Run(WorkLane::Decode, kVisiblePriority, [this, owner = GuardOf(this), &work = work_, folder = undoFolder_] {
    // The newest record is put back on the worker thread; each restored file is named for
    // ownFilesWritten.
    UndoOutcome outcome = UndoNewest(folder);
    QStringList written;
    for (const FileOutcome& file : outcome.files)
      if (file.outcome == WriteOutcome::kWritten)
        written << QFile::decodeName(platform::NativePath(file.path.view()).c_str());
    work.Post(owner, [this, outcome = std::move(outcome), written = std::move(written)] {
      SetBusy(false);
      if (!written.isEmpty()) {
        emit ownFilesWritten(written);
        if (!cards_.role().empty()) cards_.ReloadCards(cards_.role());
      }
      RefreshUndo();
      // Nothing is said when every file came back; a file left alone is.
      if (outcome.empty || static_cast<std::size_t>(written.size()) != outcome.files.size())
        ShowSummary(window_, QStringLiteral("撤销"),
                    outcome.empty ? WriteSummary{QStringLiteral("没有可以撤销的写入。"), {}}
                                  : SummarizeWrites(outcome.files, false));
    });
  });
}

void Keeping::ExportPo(bool wholeData) {
  Export(wholeData ? QStringLiteral("把全部角色导出为 PO") : QStringLiteral("把这个角色导出为 PO"), wholeData, nullptr);
}

void Keeping::ExportCards(const std::vector<std::pair<Text, int>>& cards) {
  // The pairs of role bytes and card number filter the whole-data read down to the cards asked
  // for.
  auto only = std::make_shared<std::set<std::pair<std::string, int>>>();
  for (const auto& [role, number] : cards) only->insert({role.bytes(), number});
  Export(QStringLiteral("把找到的卡牌导出为 PO"), true, std::move(only));
}

void Keeping::StoreCards(const std::vector<std::pair<Text, int>>& cards) {
  // Builds the same view of wanted cards as StoreAll, without erasing. Then only the cards asked
  // for are kept; a card with no received translation is dropped.
  ReceivedMap all = received_;
  for (int row = 0; row < kCardCount; ++row) {
    const ShownCard* card = cards_.shownCard(row);
    if (card && card->origin == DescriptionOrigin::Translated && !card->source.empty())
      all[{card->role.bytes(), card->number}] = Received{card->description, card->source};
  }
  ReceivedMap wanted;
  for (const auto& [role, number] : cards)
    if (const auto found = all.find({role.bytes(), number}); found != all.end()) wanted.insert(*found);
  Store(std::move(wanted));
}

void Keeping::Export(const QString& title, bool wholeData,
                     std::shared_ptr<const std::set<std::pair<std::string, int>>> only) {
  if (busy_) return;
  QFileDialog* dialog = PoFileDialog(window_, title, true);
  connect(dialog, &QFileDialog::fileSelected, this, [this, wholeData, only](const QString& file) {
    const Text role = cards_.role();
    ReceivedMap machine;
    // Machine translations come only from the shown role, unless the whole data is exported.
    for (const auto& [key, received] : received_)
      if (wholeData || key.first == role.bytes()) machine.insert({key, received});
    SetBusy(true);
    work_.Run(WorkLane::Decode, kNormalPriority,
              [this, owner = GuardOf(this), &work = work_, configuration = Configuration(), role, wholeData, only,
               machine = std::move(machine), path = QFile::encodeName(file).toStdString(), file] {
                std::vector<CardText> cards;
                // The whole data is read and then narrowed to only, when given; otherwise every
                // card number of the shown role is tried.
                if (wholeData) {
                  cards = ReadCardDescriptions(configuration);
                  if (only)
                    std::erase_if(cards, [&](const CardText& card) { return !only->count({card.role.bytes(), card.number}); });
                } else {
                  // Card numbers run from 1 to kCardsPerRole; cards that cannot be read are left
                  // out.
                  for (int n = 1; n <= kCardsPerRole; ++n)
                    if (auto card = ReadCardDescription(PathJoin(configuration, role), n)) cards.push_back(std::move(*card));
                }
                const PoExportOutcome outcome = cb::ExportPo(cards, path, [&](const CardText& card) -> std::optional<Text> {
                  const auto found = machine.find({card.role.bytes(), card.number});
                  // A machine translation is offered only while the file's source still equals the
                  // one it was made from; otherwise the card gets none.
                  if (found == machine.end() || DescriptionSource(card.bytes) != found->second.source) return std::nullopt;
                  return found->second.translation;
                });
                work.Post(owner, [this, outcome, file] {
                  SetBusy(false);
                  QStringList left;
                  for (const Text& out : outcome.leftOut) left << Q(out);
                  ShowSummary(window_, QStringLiteral("导出为 PO"),
                              outcome.error.empty()
                                  ? WriteSummary{QStringLiteral("已导出 %1 条到 %2：已保存的译文 %3 条，本次收到的机器译文 %4 条"
                                                                "（标为模糊）；略过 %5 张卡牌。")
                                                     .arg(outcome.entries)
                                                     .arg(file)
                                                     .arg(outcome.stored)
                                                     .arg(outcome.machine)
                                                     .arg(outcome.leftOut.size()),
                                                 left.join(u'\n')}
                                  : WriteSummary{Q(outcome.error), {}});
                });
              });
  });
  // Nothing happens until a file is chosen; fileSelected starts the work.
  dialog->open();
}

void Keeping::ImportPo() {
  if (busy_) return;
  QFileDialog* dialog = PoFileDialog(window_, QStringLiteral("从 PO 导入"), false);
  connect(dialog, &QFileDialog::fileSelected, this,
          [this](const QString& file) { PlanImport(QFile::encodeName(file).toStdString(), false); });
  dialog->open();
}

void Keeping::PlanImport(const std::string& poPath, bool takeFuzzy) {
  SetBusy(true);
  work_.Run(WorkLane::Decode, kNormalPriority,
            [this, owner = GuardOf(this), &work = work_, configuration = Configuration(), poPath, takeFuzzy] {
              auto plan = std::make_shared<const ImportPlan>(
                  PlanPoImport(poPath, ReadCardDescriptions(configuration), takeFuzzy));
              work.Post(owner, [this, plan, poPath] {
                SetBusy(false);
                if (!plan->error.empty()) {
                  // A plan with an error closes any preview open from an earlier plan.
                  if (preview_) preview_->close();
                  ShowSummary(window_, QStringLiteral("从 PO 导入"), {Q(plan->error), {}});
                  return;
                }
                // The newest plan is kept for the accept handler; each re-plan replaces it.
                importPlan_ = plan;
                auto* preview = qobject_cast<PoImportPreview*>(preview_.data());
                // The preview is made once; later plans from the fuzzy box update the same window.
                if (!preview) {
                  preview = new PoImportPreview(window_);
                  preview_ = preview;
                  connect(preview, &PoImportPreview::fuzzyChosen, this,
                          [this, poPath](bool take) { PlanImport(poPath, take); });
                  connect(preview, &QDialog::accepted, this, [this] {
                    // The plan is taken and cleared, so a second accepted signal writes nothing.
                    const std::shared_ptr<const ImportPlan> chosen = std::exchange(importPlan_, nullptr);
                    if (!chosen) return;
                    std::vector<FileOutcome> skipped;
                    // Statuses other than change, unchanged and untranslated are reported as
                    // skips. Each is named by its path, or by its place when it has no path.
                    for (const ImportItem& item : chosen->items)
                      if (item.status != ImportStatus::kChange && item.status != ImportStatus::kUnchanged &&
                          item.status != ImportStatus::kUntranslated)
                        skipped.push_back({item.path.empty() ? item.place : item.path, WriteOutcome::kSkipped, item.reason});
                    // The plan's own writes, not a copy of them.
                    WritePlanned(std::shared_ptr<const std::vector<PlannedWrite>>(chosen, &chosen->writes),
                                 std::move(skipped), QStringLiteral("从 PO 导入"));
                  });
                  preview->open();
                }
                // Every successful plan, first or remade, is shown in the preview.
                preview->showPlan(plan);
              });
            });
}

}  // namespace cb
