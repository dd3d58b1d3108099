// A search whose reply is cut short or too long is a failed search: the status says the search
// ended, and the song list and the clipboard keep what they held.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>

#include "app/app_state.h"
#include "gui_signin/wait_for.h"
#include "pipeline_ui/search_controller.h"
#include "platform/http_transport.h"
#include "support/temp_folder.h"
#include "support/tls_test_server.h"

namespace corvane {
namespace {

using testing::WaitFor;

// The whole reply, two songs inside a callback wrapper; each song starts with {"title":, so the
// cut case can end the body just before the second one.
const std::string kTwoSongs =
    R"(callback({"code":0,"data":{"song":{"list":[)"
    R"({"title":"One","singer":[{"name":"A"}],"album":{"name":"X"},"mid":"m1","file":{}},)"
    R"({"title":"Two","singer":[{"name":"B"}],"album":{"name":"Y"},"mid":"m2","file":{}}]}}}))";

// Which reply the server sends. The test thread switches it between searches while the server's
// handler reads it, hence the atomic.
enum class Answer { kWhole, kCut, kOverTheLimit };

TEST(HardenSearchUi, CutOrOversizedReplyLeavesListAndClipboard) {
    testing::TempFolder folder;
    std::atomic<Answer> answer{Answer::kWhole};
    testing::TlsTestServer server(folder.Path(), [&](const httplib::Request&,
                                                     httplib::Response& response) {
        switch (answer.load()) {
            case Answer::kWhole:
                response.set_content(kTwoSongs, "application/json");
                break;
            case Answer::kCut:
                // The connection ends after the first song: the announced length is not met.
                response.set_content_provider(kTwoSongs.size(), "application/json",
                                              [](size_t offset, size_t, httplib::DataSink& sink) {
                                                  if (offset == 0) {
                                                      const std::string half = kTwoSongs.substr(
                                                          0, kTwoSongs.find("{\"title\":\"Two"));
                                                      sink.write(half.data(), half.size());
                                                      return true;
                                                  }
                                                  return false;
                                              });
                break;
            case Answer::kOverTheLimit:
                // One byte more than kMostReplyBytes is announced, and spaces are written in
                // pieces of at most 64 KiB; returning what sink.write gives ends the stream once a
                // write fails.
                response.set_content_provider(kMostReplyBytes + 1, "application/json",
                                              [](size_t, size_t length, httplib::DataSink& sink) {
                                                  const std::string chunk(
                                                      std::min<size_t>(length, 65536), ' ');
                                                  return sink.write(chunk.data(), chunk.size());
                                              });
                break;
        }
    });
    ASSERT_TRUE(server.Running());

    AppState state;
    state.loggedIn = true;
    ServiceHosts hosts;
    hosts.search = server.Host();
    hosts.extraCaFile = server.CaFile().string();
    QLineEdit keyword(QStringLiteral("a"));
    QPushButton button;
    QStringList statuses;
    UserPrompts prompts;
    prompts.tell = [](const QString&, const QString&) {};
    prompts.ask = [](const QString&, const QString&) { return true; };
    // Each status text is collected in order; the prompts answer without showing anything.
    SearchController search(
        state, hosts, &keyword, &button, [&](int, const QString& text) { statuses << text; },
        prompts, nullptr);
    int finished = 0;
    bool lastSucceeded = false;
    QObject::connect(&search, &SearchController::searchFinished, [&](bool succeeded) {
        ++finished;
        lastSucceeded = succeeded;
    });

    // A first, whole search fills the list with two rows, the baseline that each failing search
    // must leave as it was.
    search.Search();
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    ASSERT_TRUE(lastSucceeded);
    ASSERT_EQ(state.lists.search.RowCount(), 2);

    for (const Answer failing : {Answer::kCut, Answer::kOverTheLimit}) {
        answer = failing;
        // A marker is put on the clipboard before each failing search, so any write to the
        // clipboard shows up.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        statuses.clear();
        // The count is taken before the search, so the wait ends on this search's own signal.
        const int before = finished;
        search.Search();
        ASSERT_TRUE(WaitFor([&] { return finished == before + 1; }));
        EXPECT_FALSE(lastSucceeded);
        // Only the start and end messages are expected, with nothing between them.
        EXPECT_EQ(statuses,
                  (QStringList{QStringLiteral("正在搜索，请稍后"), QStringLiteral("搜索完毕")}));
        EXPECT_EQ(state.lists.search.RowCount(), 2);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
        // The button must be usable again after a failed search.
        EXPECT_TRUE(button.isEnabled());
    }
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    // The QApplication is created before any test runs, because the clipboard and the widgets need
    // it.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
