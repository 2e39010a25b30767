// A temporary run directory with roles and cards, and a real main window over it.
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/browser_state.h"
#include "app/main_window.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/gui_gate.h"
#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb::apptest {

inline std::string Utf8(const Text& text) { return platform::Cp936ToUtf8(text.view()); }

inline std::string JpegOf(QColor colour, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return data.toStdString();
}

class BrowserTest : public testing::Test {
 protected:
  // Role folder under Configuration (UTF-8 name), optionally with its picture.
  std::filesystem::path MakeRole(const std::string& name, bool withPicture = true) {
    const auto folder = temp.path() / "Configuration" / std::filesystem::u8path(name);
    std::filesystem::create_directories(folder);
    if (withPicture) WriteFile(folder / std::filesystem::u8path(name + ".jpg"), JpegOf(Qt::red, 40, 30));
    return folder;
  }

  // Card n of a role: picture, name (936) and description (936 bytes as given).
  void MakeCard(const std::filesystem::path& role, int n, const std::string& nameUtf8,
                const std::string& description936) {
    const std::string base = "卡牌" + std::to_string(n);
    WriteFile(role / std::filesystem::u8path(base + ".jpg"), JpegOf(Qt::blue, 190, 140));
    WriteFile(role / std::filesystem::u8path(base + ".card_name"), LocalText(nameUtf8).bytes());
    WriteFile(role / std::filesystem::u8path(base + ".card_description"), description936);
  }

  // Sixteen cards whose descriptions all carry their translation.
  void MakeStoredCards(const std::filesystem::path& role, const std::string& prefix) {
    for (int n = 1; n <= 16; ++n)
      MakeCard(role, n, prefix + std::to_string(n),
               "Draw a card.#FUGE#" + LocalText("抽牌" + std::to_string(n)).bytes());
  }

  static void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }

  Text RunDirectoryText() const { return LocalText(temp.path().string()); }

  // The window built from its form and its creation events raised, hidden;
  // `beforeEvents` sees the window before its creation events.
  MainWindow& Create(const std::function<void(MainWindow&)>& beforeEvents = {}) {
    window = std::make_unique<MainWindow>(RunDirectoryText());
    platform::OpenGuiGate(window.get());
    if (beforeEvents) beforeEvents(*window);
    window->raiseCreationEvents();
    return *window;
  }

  void WaitForReloads() { QTRY_COMPARE_WITH_TIMEOUT(RunningReloads.load(), 0, 60000); }

  void TearDown() override {
    WaitForReloads();
    platform::CloseGuiGate();
    window.reset();
    ReleaseAtExit();
    CardTemplate = nullptr;
  }

  testsupport::TempFolder temp;
  std::unique_ptr<MainWindow> window;
};

}  // namespace cb::apptest
