// minimal-cards: the smallest plain Qt window doing what the card browser's
// start-up must do for its cards: read the frame picture and the first
// role's sixteen card pictures, names and descriptions from beside the
// program, decode them, and paint sixteen 235 x 359 items (frame, picture in
// its 190 x 140 box, name line, the description's Chinese part wrapped in its
// 170 x 90 box) in a strip under the window's top edge, maximised. The
// start-up benchmark compares the card browser with it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringDecoder>
#include <QWidget>
#include <cstdio>
#include <vector>

#include "bench/app/first_paint_probe.h"

namespace {

// The same "stage <name> <ns>" lines as the card browser's probe writes.
void Stage(const char* name) {
  std::printf("stage %s %lld\n", name, cb::bench::MonotonicNs());
  std::fflush(stdout);
}

// Runs with the program's static initialisers, after the libraries are loaded.
const bool loaded = (Stage("loaded"), true);

struct Card {
  QImage picture;
  QString name;
  QString description;
};

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CardStrip : public QWidget {
 public:
  CardStrip(QImage frame, std::vector<Card> cards, QWidget* parent)
      : QWidget(parent), frame_(std::move(frame)), cards_(std::move(cards)) {
    setObjectName("CardStrip");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int perRow = std::max(1, width() / 235);
    for (std::size_t i = 0; i < cards_.size(); ++i) {
      const QPoint at(static_cast<int>(i % perRow) * 235, static_cast<int>(i / perRow) * 359);
      painter.drawImage(QRect(at, QSize(235, 359)), frame_);
      painter.drawImage(QRect(at + QPoint(23, 41), QSize(190, 140)), cards_[i].picture);
      painter.drawText(QRect(at + QPoint(20, 189), QSize(200, 14)), Qt::AlignLeft | Qt::AlignVCenter,
                       cards_[i].name);
      painter.drawText(QRect(at + QPoint(36, 220), QSize(170, 90)), Qt::TextWordWrap,
                       cards_[i].description);
    }
  }

 private:
  QImage frame_;
  std::vector<Card> cards_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Stage("application");
  const QString base = QCoreApplication::applicationDirPath();
  const QStringList roles =
      QDir(base + "/Configuration").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  const QString role = roles.isEmpty() ? QString() : base + "/Configuration/" + roles.first();
  std::vector<Card> cards;
  QStringDecoder gbk("GBK");
  for (int n = 1; n <= 16; ++n) {
    const QString card = role + QString::fromUtf8("/卡牌") + QString::number(n);
    // The Chinese text behind the marker, else the whole text.
    QByteArray description = ReadAll(card + ".card_description");
    if (const qsizetype marker = description.indexOf("#FUGE#"); marker >= 0)
      description = description.mid(marker + 6);
    cards.push_back({QImage::fromData(ReadAll(card + ".jpg")),
                     QString::fromLatin1(ReadAll(card + ".card_name")), gbk.decode(description)});
  }
  QImage frame = QImage::fromData(ReadAll(base + QString::fromUtf8("/1级图标.jpg")));

  new cb::bench::FirstPaintProbe(
      [](QWidget* widget) { return widget->objectName() == QLatin1String("CardStrip"); });
  QWidget window;
  window.setGeometry(50, 50, 1101, 682);
  auto* strip = new CardStrip(std::move(frame), std::move(cards), &window);
  strip->setGeometry(1, 31, 1920, 738);
  window.showMaximized();
  Stage("window-shown");
  return app.exec();
}
