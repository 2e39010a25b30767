#include "app/main_window.h"

#include <QResizeEvent>
#include <thread>

#include "app/browser_state.h"
#include "app/card_panel.h"
#include "app/card_view.h"
#include "app/role_catalogue.h"
#include "platform/ui/qt_text.h"
#include "ui_main_window.h"

namespace cb {
namespace {

constexpr int kPlacementMaximised = 3;
constexpr int kCardCount = 16;

void ShowRoleInCaptions(MainWindow& window) {
  const QString caption = platform::ToQString(CurrentRole);
  window.setWindowTitle(caption);
  window.frameComponent()->setTitle(caption);
}

// The current item's title, empty when the list has none.
Text CurrentRoleTitle(MainWindow& window) {
  platform::IcoListboxEx* roles = window.roleList();
  return platform::GetItemTitle_IcoListboxEx(roles, roles->currentItem());
}

}  // namespace

ListLayout ComputeListLayout(int outerWidth, int outerHeight, int cardTop, int cardHeight) {
  // Integer sums of integer inputs: the truncation toward zero of the
  // double-precision arithmetic changes nothing.
  ListLayout layout;
  layout.cardListWidth = outerWidth;
  layout.roleListTop = cardTop + cardHeight;
  layout.roleListWidth = outerWidth;
  layout.roleListHeight = outerHeight - (cardHeight + cardTop);
  return layout;
}

MainWindow::MainWindow(Text runDirectory, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MainWindow>()), runDirectory_(std::move(runDirectory)) {
  ui_->setupUi(this);
  move(property("storedPosition").toPoint());
  connect(ui_->RoleList, &platform::IcoListboxEx::itemSelected, this,
          [this] { OnRoleSelected(*this); });
  AttachCardView(*this);
}

MainWindow::~MainWindow() = default;

platform::IcoListboxEx* MainWindow::roleList() const { return ui_->RoleList; }
platform::IcoListboxEx* MainWindow::cardList() const { return ui_->CardList; }
platform::WindowEx* MainWindow::frameComponent() const { return ui_->FrameComponent; }

void MainWindow::raiseCreationEvents() {
  OnMainWindowCreated(*this);
  created_ = true;
  OnMainWindowResized(*this);
}

void MainWindow::showInPlacement() {
  switch (placement) {
    case kPlacementMaximised: showMaximized(); break;
    case 2: showMinimized(); break;
    default: show(); break;
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (created_) OnMainWindowResized(*this);
}

void OnMainWindowCreated(MainWindow& window) {
  window.placement = kPlacementMaximised;
  FillRoleList(window);
  platform::InsertItem_IcoListboxEx(window.cardList(), std::nullopt, kCardCount);
  CurrentRole = CurrentRoleTitle(window);
  ShowRoleInCaptions(window);
  SetUpCardTemplate(window);
  FillCardsAtStartup(window);
}

void OnMainWindowResized(MainWindow& window) {
  const QRect outer = window.frameGeometry();
  const QRect cards = window.cardList()->geometry();
  const ListLayout layout =
      ComputeListLayout(outer.width(), outer.height(), cards.top(), cards.height());
  window.setLastLayout(layout);
  platform::IcoListboxEx* cardList = window.cardList();
  platform::IcoListboxEx* roleList = window.roleList();
  cardList->resize(layout.cardListWidth, cardList->height());
  // A computed height below zero shows as an empty strip.
  roleList->setGeometry(roleList->x(), layout.roleListTop, layout.roleListWidth,
                        std::max(0, layout.roleListHeight));
}

void OnRoleSelected(MainWindow& window) {
  CurrentRole = CurrentRoleTitle(window);
  ShowRoleInCaptions(window);
  StartReload(window);
}

}  // namespace cb
