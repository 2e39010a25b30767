/*
 * Implements the folder chooser: a path field with an up button, a list of the shown folder's
 * sub-folders, and Open and Cancel buttons. Enter is where the shown folder changes. The
 * constructor, Up, a typed path and an activated row all go through it. Enter rebuilds subfolders_
 * in step with the list's rows, so a row index gives a full path. chosen reads the list's
 * selection against that vector. Choose runs the dialog modally and returns chosen, or nothing.
 */
#include "app/shell/folder_chooser.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "files/path_join.h"
#include "files/run_directory.h"
#include "files/subfolders.h"
#include "files/text_list_order.h"
#include "platform/ui/qt_text.h"

namespace cb {

FolderChooser::FolderChooser(QWidget* parent, const QString& title, const Text& start)
    : QDialog(parent),
      path_(new QLineEdit(this)),
      list_(new QListWidget(this)),
      up_(new QPushButton(QStringLiteral("上一级"), this)) {
  setObjectName(QStringLiteral("folderChooser"));
  setWindowTitle(title);
  setAccessibleName(title);
  path_->setObjectName(QStringLiteral("folderPath"));
  path_->setAccessibleName(QStringLiteral("文件夹"));
  list_->setObjectName(QStringLiteral("folderList"));
  list_->setAccessibleName(QStringLiteral("子文件夹"));
  up_->setObjectName(QStringLiteral("folderUp"));
  list_->setMinimumSize(480, 320);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(path_, 1);
  pathRow->addWidget(up_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Open)->setText(QStringLiteral("打开"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  auto* whole = new QVBoxLayout(this);
  whole->addLayout(pathRow);
  whole->addWidget(list_, 1);
  whole->addWidget(new QLabel(QStringLiteral("双击进入文件夹；选中一个文件夹或留在当前文件夹，再按“打开”。"), this));
  whole->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(up_, &QPushButton::clicked, this, &FolderChooser::Up);
  connect(path_, &QLineEdit::returnPressed, this, &FolderChooser::EnterTyped);
  // An activated row's index is looked up in subfolders_, which holds that row's full path. A row
  // outside the vector is ignored.
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const int row = list_->row(item);
    if (row >= 0 && row < static_cast<int>(subfolders_.size())) Enter(subfolders_[static_cast<std::size_t>(row)]);
  });
  Enter(start);
}

// By value: the folder may be one of the sub-folders listed, cleared below.
void FolderChooser::Enter(Text shown) {
  folder_ = std::move(shown);
  // The argument has been moved into folder_, so the rest reads folder_ and not `shown`.
  const Text& folder = folder_;
  path_->setText(platform::ToQString(folder));
  TextList names;
  ListSubfolders(folder, names);
  SortTextList(names);
  subfolders_.clear();
  list_->clear();
  for (const Text& name : names.items()) {
    // Entry i of subfolders_ is the full 936 path of list row i, while the row itself shows only
    // the name, converted for display.
    subfolders_.push_back(PathJoin(folder, name));
    list_->addItem(platform::ToQString(name));
  }
  // Only a folder of one character whose parent comes back empty disables Up.
  up_->setEnabled(!FolderOfPath(folder).empty() || folder.size() > 1);
}

// The root's parent is the root.
void FolderChooser::Up() {
  const Text parent = FolderOfPath(folder_);
  // An empty parent sends Up to "/".
  Enter(parent.empty() ? Text("/") : parent);
}

// A path typed (or pasted) is taken as the user's text: 936 of what was typed.
void FolderChooser::EnterTyped() { Enter(platform::FromQString(path_->text().trimmed())); }

Text FolderChooser::chosen() const {
  // A current row counts only when it is also selected and in range. Otherwise the folder shown is
  // the answer.
  const int row = list_->currentRow();
  if (list_->currentItem() && list_->currentItem()->isSelected() && row >= 0 &&
      row < static_cast<int>(subfolders_.size()))
    return subfolders_[static_cast<std::size_t>(row)];
  return folder_;
}

Text FolderChooser::Choose(QWidget* parent, const QString& title, const Text& start) {
  FolderChooser chooser(parent, title, start);
  // Any result but Accepted, such as a closed window, gives the empty Text.
  if (chooser.exec() != QDialog::Accepted) return Text();
  return chooser.chosen();
}

}  // namespace cb
