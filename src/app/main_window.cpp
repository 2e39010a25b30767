#include "app/main_window.h"

#include <QResizeEvent>
#include <algorithm>

#include "app/browser_state.h"
#include "app/card_panel.h"
#include "app/card_view.h"
#include "app/role_catalogue.h"
#include "platform/ui/item_painter.h"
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

ListLayout ComputeListLayout(int outerWidth, int clientHeight, int cardTop, int storedCardHeight,
                             int roleRowHeight) {
  ListLayout layout;
  layout.cardListWidth = outerWidth;
  layout.cardListHeight = std::clamp(clientHeight - cardTop - roleRowHeight, 0, storedCardHeight);
  layout.roleListTop = cardTop + layout.cardListHeight;
  layout.roleListWidth = outerWidth;
  layout.roleListHeight = std::max(0, clientHeight - layout.roleListTop);
  return layout;
}

int RoleRowHeight(const platform::IcoListboxEx& roleList) {
  const QSize item = platform::IconItemSize(roleList.boundTemplate(), roleList.font());
  return 2 * roleList.frameWidth() + 2 * roleList.spacing() + item.height();
}

MainWindow::MainWindow(Text runDirectory, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MainWindow>()), runDirectory_(std::move(runDirectory)) {
  ui_->setupUi(this);
  storedCardHeight_ = ui_->CardList->height();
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
  platform::IcoListboxEx* cardList = window.cardList();
  platform::IcoListboxEx* roleList = window.roleList();
  const ListLayout layout =
      ComputeListLayout(window.frameGeometry().width(), window.height(), cardList->y(),
                        window.storedCardHeight(), RoleRowHeight(*roleList));
  window.setLastLayout(layout);
  cardList->resize(layout.cardListWidth, layout.cardListHeight);
  roleList->setGeometry(roleList->x(), layout.roleListTop, layout.roleListWidth,
                        layout.roleListHeight);
}

void OnRoleSelected(MainWindow& window) {
  CurrentRole = CurrentRoleTitle(window);
  ShowRoleInCaptions(window);
  StartReload(window);
}

}  // namespace cb
