#include "app/shell/main_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "ui_main_window.h"

namespace cb {
namespace {

// The local folder a drop carries, if it carries exactly one thing.
QString DroppedFolder(const QMimeData* mime) {
  if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::MainWindow>()) {
  ui_->setupUi(this);
  storedCardTop_ = ui_->CardList->y();
  storedCardHeight_ = ui_->CardList->height();
  storedOuterSize_ = size();
  move(property("storedPosition").toPoint());
  setAcceptDrops(true);
  // What a screen reader calls the two lists and the caption band.
  ui_->RoleList->setAccessibleName(QStringLiteral("角色"));
  ui_->CardList->setAccessibleName(QStringLiteral("卡牌"));
}

MainWindow::~MainWindow() = default;

platform::IcoListboxEx* MainWindow::roleList() const { return ui_->RoleList; }
platform::IcoListboxEx* MainWindow::cardList() const { return ui_->CardList; }
platform::WindowEx* MainWindow::frameComponent() const { return ui_->FrameComponent; }

void MainWindow::ShowInPlacement() {
  switch (placement) {
    case kPlacementMaximised: showMaximized(); break;
    case kPlacementMinimised: showMinimized(); break;
    default: show(); break;
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit resized();
  FitFrameToStoredSize();
}

// The form's size is the window's outer size, frame included, as the system
// the data sets come from stores it. The frame is only known once the window
// manager has put it around the window, and the stored size only matters in
// the normal state; a window restored from maximised gets its normal size
// after the state has changed. So each of these events looks once more,
// until the window is seen in its normal state at the stored size with a
// frame around it.
void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) FitFrameToStoredSize();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitFrameToStoredSize();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitFrameToStoredSize();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFolder(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString folder = DroppedFolder(event->mimeData());
  if (folder.isEmpty()) return;
  event->acceptProposedAction();
  emit folderDropped(folder);
}

void MainWindow::FitFrameToStoredSize() {
  if (frameFitted_ || fitQueued_) return;
  fitQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    fitQueued_ = false;
    if (frameFitted_ || !isVisible() || size() != storedOuterSize_) return;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
    const QSize frame = frameGeometry().size() - size();
    if (frame.width() <= 0 && frame.height() <= 0) return;
    frameFitted_ = true;
    resize(storedOuterSize_ - frame);
  });
}

}  // namespace cb
