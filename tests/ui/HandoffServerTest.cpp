// The running copy's end of the hand-off with the real window: a long list handed over goes
// into the playlist whole and in order, a slice per turn of the event loop, and a window
// that is going takes the slices still pending before it saves.
#include <QAbstractItemModel>
#include <QApplication>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <future>
#include <memory>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "app/HandoffServer.h"
#include "app/HistoryCombo.h"
#include "app/MainUnitHandoff.h"
#include "core/IniFile.h"
#include "platform/HandoffChannel.h"

namespace orv {
namespace {

using testing::MainWindowTest;

// Three full slices and one row more.
constexpr size_t kNames = 3 * HandoffReceiver::kRowsPerPart + 1;

class HandoffServerTest : public MainWindowTest {
 protected:
  HandoffServerTest() {
    std::string command_line = "orv";
    for (size_t i = 0; i < kNames; ++i) {
      names_.push_back("/m/film " + std::to_string(i) + ".avi");
      command_line += " \"" + names_.back() + "\"";
    }
    TORVMainForm& w = Create();
    view_ = std::make_unique<MainWindowHandoff>(w);
    std::unique_ptr<HandoffListener> listener = HandoffListener::Open(folder_);
    EXPECT_NE(listener, nullptr);
    if (listener) server_ = std::make_unique<HandoffServer>(std::move(listener), *view_);
    // Counts the turns of the event loop: a zero timer fires once in each.
    QObject::connect(&ticker_, &QTimer::timeout, [this] { ++turns_; });
    ticker_.start(0);
    // Each change of the view, with the turn it came in.
    QObject::connect(w.lbPlaylist->model(), &QAbstractItemModel::modelReset, &ticker_, [this, &w] {
      if (w.playlist().Count() > 0) changes_.push_back({w.playlist().Count(), turns_});
    });
    sent_ = std::async(std::launch::async, [this, command_line] {
      return HandOffCommandLine(folder_, command_line, {WM_INSTANCE_QUERY, WM_INSTANCE_COMMANDLINE},
                                std::chrono::seconds(60));
    });
  }
  ~HandoffServerTest() override {
    if (sent_.valid()) sent_.wait();
  }

  // Runs the event loop a turn at a time until `done` or a minute has passed (a hang, not a
  // slow machine).
  template <typename Done>
  void RunUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }

  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (const PlaylistItem& row : window_->playlist().Rows()) rows.push_back(row.MediaPath);
    return rows;
  }

  struct Change {
    int rows;
    int turn;
  };
  std::string folder_ = temp_.Path();
  std::vector<std::string> names_;
  std::unique_ptr<MainWindowHandoff> view_;
  std::unique_ptr<HandoffServer> server_;
  QTimer ticker_;
  int turns_ = 0;
  std::vector<Change> changes_;
  std::future<HandoffResult> sent_;
};

TEST_F(HandoffServerTest, ALongListArrivesWholeAndInOrderASlicePerTurn) {
  ASSERT_TRUE(server_);
  RunUntil([&] { return window_->playlist().Count() == static_cast<int>(kNames); });
  EXPECT_EQ(sent_.get(), HandoffResult::kHandedOff);
  EXPECT_TRUE(Rows() == names_);  // not printed: thousands of rows
  EXPECT_EQ(window_->comboFile->currentText().toStdString(), names_.front());
  EXPECT_TRUE(window_->PlaylistVisible());
  ASSERT_EQ(changes_.size(), 4u);
  for (size_t i = 0; i < changes_.size(); ++i) {
    EXPECT_EQ(changes_[i].rows,
              static_cast<int>(std::min((i + 1) * HandoffReceiver::kRowsPerPart, kNames)));
    if (i > 0) {
      EXPECT_GT(changes_[i].turn, changes_[i - 1].turn) << "slice " << i;
    }
  }
  EXPECT_THAT(messages_, ::testing::IsEmpty());
}

TEST_F(HandoffServerTest, AWindowThatGoesMidwayStillTakesAndSavesEveryRow) {
  ASSERT_TRUE(server_);
  RunUntil([&] { return !changes_.empty(); });
  ASSERT_EQ(sent_.get(), HandoffResult::kHandedOff);
  ASSERT_LT(window_->playlist().Count(), static_cast<int>(kNames));
  // What the program does once its event loop has ended, before the window saves.
  server_->CarryTaken();
  server_.reset();
  EXPECT_TRUE(Rows() == names_);
  Destroy();
  const IniFile saved(program_ + "playlist.mpl");
  const std::vector<std::string> keys = saved.ReadSection("Media files");
  ASSERT_EQ(keys.size(), kNames);
  EXPECT_EQ(saved.Value("Media files", keys.back()), names_.back());
}

}  // namespace
}  // namespace orv
