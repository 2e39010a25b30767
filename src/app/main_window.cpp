/*
 * Builds the main window from its generated form, records the card list's top and height and the
 * window's size as the form built them, and places the window at the form's stored position.
 * showInPlacement picks maximised, minimised or normal from the placement the creation handler
 * set, and every resize is passed on through the resized() signal.
 */
#include "app/main_window.h"

#include <QResizeEvent>

#include "ui_main_window.h"

namespace cb {
namespace {

constexpr int kPlacementMinimised = 2;
constexpr int kPlacementMaximised = 3;

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::MainWindow>()) {
  ui_->setupUi(this);
  storedCardTop_ = ui_->CardList->y();
  storedCardHeight_ = ui_->CardList->height();
  storedOuterSize_ = size();
  // The position is a dynamic property from the form; if it is missing, the invalid QVariant gives
  // QPoint(0, 0).
  move(property("storedPosition").toPoint());
}

MainWindow::~MainWindow() = default;

platform::IcoListboxEx* MainWindow::roleList() const { return ui_->RoleList; }
platform::IcoListboxEx* MainWindow::cardList() const { return ui_->CardList; }
platform::WindowEx* MainWindow::frameComponent() const { return ui_->FrameComponent; }

void MainWindow::showInPlacement() {
  switch (placement) {
    case kPlacementMaximised: showMaximized(); break;
    case kPlacementMinimised: showMinimized(); break;
    // Any other placement value, 0 included, shows the window normally.
    default: show(); break;
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Listeners run after QWidget's own handling of the event.
  emit resized();
}

}  // namespace cb
