/*
 * Checks how a window offers the host's player display, how a layout holds and selects windows,
 * and how the test scene ties layout, window, viewer and viewpoint together. A player is reached
 * by querying the window for its interface, which yields the player the host set or nothing.
 * Ownership runs downwards: the current layout is held while current, a layout holds its windows,
 * and a viewer ends with its window. The tests follow this through reference counts and the
 * viewer's destroyed event, so the order of their Release calls matters.
 */
#include <gtest/gtest.h>

#include "HostPlatform/testing/NUVRecordingPlayerUI.h"
#include "HostPlatform/testing/NUVTestScene.h"
#include "HostPlatform/viewer/NUVFrmLayoutAccess.h"
#include "HostPlatform/viewer/NUVFrmWindowAccess.h"
#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "NUVFrmLayout.h"
#include "NUVFrmWindow.h"
#include "NUVIMavletPlayerUI.h"
#include "Subscriber.h"

namespace {

using nuvtest::RecordingPlayerUI;
using nuvtest::TestScene;

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    window = new NUVFrmWindow;
    player = new RecordingPlayerUI;
    ASSERT_TRUE(window && player);
  }
  void TearDown() override {
    window->Release();
    player->Release();
  }
  NUVFrmWindow* window = nullptr;
  RecordingPlayerUI* player = nullptr;
};

TEST_F(WindowTest, OffersThePlayerOnlyWhenTheHostSetOne) {
  EXPECT_EQ(window->GetViewer(), nullptr);
  {
    NUVIMavletPlayerUI_var none(window);
    EXPECT_EQ(none.Get(), nullptr);
    // A non-null start value shows that the failed query itself writes null.
    void* found = reinterpret_cast<void*>(1);
    EXPECT_EQ(window->QueryInterface(IID_NUVIMavletPlayerUI, &found), E_NOINTERFACE);
    EXPECT_EQ(found, nullptr);
  }

  NUVFrmWindowAccess::SetPlayerUI(*window, player);
  EXPECT_EQ(player->GetReferenceCount(), 2u);  // the window's own
  {
    NUVIMavletPlayerUI_var offered(window);
    ASSERT_EQ(offered.Get(), player);
    EXPECT_EQ(player->GetReferenceCount(), 3u);  // the handle holds the player, not the window
    EXPECT_EQ(window->GetReferenceCount(), 1u);
    EXPECT_EQ(offered->SetPlayerState(3, 0), S_OK);
    EXPECT_EQ(offered->SetPlayerIndex(25, 0), S_OK);
  }
  EXPECT_EQ(player->GetReferenceCount(), 2u);
  EXPECT_EQ(player->Text(), "state 3, index 25");

  // Other interfaces still come from the window itself.
  NUVBaseUnknown_var self(window);
  EXPECT_EQ(self.Get(), static_cast<NUVBaseUnknown*>(window));

  NUVFrmWindowAccess::SetPlayerUI(*window, nullptr);
  EXPECT_EQ(player->GetReferenceCount(), 1u);
  NUVIMavletPlayerUI_var gone(window);
  EXPECT_EQ(gone.Get(), nullptr);
}

TEST_F(WindowTest, PlayerAnswersItsOwnInterface) {
  NUVIMavletPlayerUI_var handle(static_cast<NUVBaseUnknown*>(player));
  EXPECT_EQ(handle.Get(), player);
  void* found = nullptr;
  EXPECT_EQ(player->QueryInterface(IID_NUVIMavletPlayerUI, &found), S_OK);
  // Conversion to void* keeps the address of the base it starts from, so the expected pointer is
  // first cast to NUVBaseUnknown*, the one the query hands out.
  EXPECT_EQ(found, static_cast<void*>(static_cast<NUVBaseUnknown*>(player)));
  player->Release();  // the reference QueryInterface added
}

TEST_F(WindowTest, RecordingPlayerKeepsEveryReportInOrder) {
  EXPECT_EQ(player->Text(), "");
  player->SetPlayerState(2, 0);
  player->SetPlayerIndex(0, 0);
  // A failing player still records: both calls return E_FAIL, yet their reports appear in the text
  // below.
  player->SetFailing(true);
  EXPECT_EQ(player->SetPlayerState(3, 0), E_FAIL);
  EXPECT_EQ(player->SetPlayerIndex(100, 0), E_FAIL);
  EXPECT_EQ(player->Text(), "state 2, index 0, state 3, index 100");
  EXPECT_EQ(player->Reports().back(),
            (RecordingPlayerUI::Report{RecordingPlayerUI::Report::Index, 100}));
  player->Clear();
  EXPECT_TRUE(player->Reports().empty());
}

class LayoutTest : public testing::Test {
 protected:
  // The current layout is shared by the whole process, so it is emptied before and after each
  // test; otherwise a layout left by one test would still be current in the next.
  void SetUp() override { NUVFrmLayoutAccess::SetCurrentLayout(nullptr); }
  void TearDown() override { NUVFrmLayoutAccess::SetCurrentLayout(nullptr); }
};

TEST_F(LayoutTest, CurrentLayoutAndItsCurrentWindow) {
  EXPECT_EQ(NUVFrmLayout::GetCurrentLayout(), nullptr);
  NUVFrmLayout* layout = new NUVFrmLayout;
  NUVFrmWindow* first = new NUVFrmWindow;
  NUVFrmWindow* second = new NUVFrmWindow;
  EXPECT_EQ(layout->GetCurrentWindow(), nullptr);

  NUVFrmLayoutAccess::SetCurrentLayout(layout);
  layout->Release();  // the current layout is held while current
  ASSERT_EQ(NUVFrmLayout::GetCurrentLayout(), layout);

  // Making a window current also adds it to the layout, which takes a reference of its own.
  NUVFrmLayoutAccess::SetCurrentWindow(*layout, first);
  NUVFrmLayoutAccess::SetCurrentWindow(*layout, second);
  EXPECT_EQ(layout->GetCurrentWindow(), second);
  EXPECT_EQ(NUVFrmLayoutAccess::CountWindows(*layout), 2);
  first->Release();
  second->Release();
  // A window that stopped being current lives on in the layout.
  EXPECT_EQ(first->GetReferenceCount(), 1u);
  // This window is already in the layout, so it is selected again without a second entry and the
  // count stays 2.
  NUVFrmLayoutAccess::SetCurrentWindow(*layout, first);
  EXPECT_EQ(NUVFrmLayoutAccess::CountWindows(*layout), 2);
  // Null only deselects: both windows stay in the layout, which is why removing one below leaves
  // 1.
  NUVFrmLayoutAccess::SetCurrentWindow(*layout, nullptr);
  EXPECT_EQ(layout->GetCurrentWindow(), nullptr);
  NUVFrmLayoutAccess::SetCurrentWindow(*layout, second);
  // Removing the current window also leaves the layout without a current one. The test gave up its
  // own reference above, so the pointer must not be used afterwards.
  NUVFrmLayoutAccess::RemoveWindow(*layout, second);
  EXPECT_EQ(layout->GetCurrentWindow(), nullptr);
  EXPECT_EQ(NUVFrmLayoutAccess::CountWindows(*layout), 1);

  NUVFrmLayoutAccess::SetCurrentLayout(nullptr);  // the last reference: layout and windows go
  EXPECT_EQ(NUVFrmLayout::GetCurrentLayout(), nullptr);
}

// Ending the layout ends its windows and their viewers, which announce it.
TEST_F(LayoutTest, LayoutEndAnnouncesTheViewersOfItsWindows) {
  NUVFrmLayout* layout = new NUVFrmLayout;
  NUVFrmWindow* window = new NUVFrmWindow;
  NUVVizViewer* viewer = NUVFrmWindowAccess::CreateViewer(*window);
  ASSERT_NE(viewer, nullptr);
  NUVFrmLayoutAccess::SetCurrentWindow(*layout, window);
  // With the test's reference gone the layout alone holds the window, so releasing the layout ends
  // the window and its viewer in turn.
  window->Release();
  Subscriber* subscriber = new Subscriber;
  subscriber->Subscribe(viewer, NUVVizViewer::VIEWER_DESTROYED());
  layout->Release();
  EXPECT_EQ(subscriber->received, (std::vector<std::string>{"VIEWER_DESTROYED"}));
  subscriber->Release();
}

TEST_F(LayoutTest, SceneShowsTheCameraThroughTheCurrentLayout) {
  nuvtest::Camera start = nuvtest::DefaultCamera();
  // Differs from the 10 of a new viewpoint, so the checks show that the scene applied this camera.
  start.focus = 7.f;
  {
    TestScene scene(start);
    NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout();
    ASSERT_EQ(layout, scene.Layout());
    ASSERT_EQ(layout->GetCurrentWindow(), scene.Window());
    ASSERT_EQ(scene.Window()->GetViewer(), scene.Viewer());
    ASSERT_EQ(scene.Viewer()->GetMain3DViewpoint(), scene.Viewpoint());
    EXPECT_EQ(scene.Viewpoint()->GetOrigin().y, -10.f);
    EXPECT_EQ(scene.Viewpoint()->GetFocusDistance(), 7.f);
    EXPECT_EQ(scene.GetCamera().focus, 7.f);

    scene.Viewer()->Redraw();
    EXPECT_EQ(scene.Redraws(), 1);

    NUVIMavletPlayerUI_var offered(scene.Window());
    ASSERT_EQ(offered.Get(), &scene.Player());
    offered->SetPlayerState(2, 0);
    offered.Reset();
    // None makes the window offer no player, while Failing offers one whose calls return E_FAIL.
    // The text checked afterwards holds reports from before and after the switches, so the
    // recording survives them.
    scene.SetPlayerMode(TestScene::PlayerMode::None);
    EXPECT_EQ(NUVIMavletPlayerUI_var(scene.Window()).Get(), nullptr);
    scene.SetPlayerMode(TestScene::PlayerMode::Failing);
    EXPECT_EQ(NUVIMavletPlayerUI_var(scene.Window())->SetPlayerIndex(5, 0), E_FAIL);
    EXPECT_EQ(scene.Player().Text(), "state 2, index 5");

    scene.SetLayoutCurrent(false);
    EXPECT_EQ(NUVFrmLayout::GetCurrentLayout(), nullptr);
    scene.SetLayoutCurrent(true);
    EXPECT_EQ(NUVFrmLayout::GetCurrentLayout(), scene.Layout());

    Subscriber* subscriber = new Subscriber;
    subscriber->Subscribe(scene.Viewer(), NUVVizViewer::VIEWER_DESTROYED());
    // Only the viewer ends: the window stays with a null viewer, and the redraw count can still be
    // read as 1.
    scene.DestroyViewer();
    EXPECT_EQ(subscriber->received.size(), 1u);
    EXPECT_EQ(scene.Viewer(), nullptr);
    EXPECT_EQ(scene.Viewpoint(), nullptr);
    EXPECT_EQ(scene.Window()->GetViewer(), nullptr);
    EXPECT_EQ(scene.Redraws(), 1);
    subscriber->Release();
  }
  // The scene ended at the brace above, and its end also empties the current layout.
  EXPECT_EQ(NUVFrmLayout::GetCurrentLayout(), nullptr);
}

}  // namespace
