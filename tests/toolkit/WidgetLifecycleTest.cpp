/*
 * Exercises how the toolkit ends widgets and windows and what it tells observers about it. A test
 * makes a ProbeWidget, usually inside a dialog from OpenPanel, and ends it by releasing
 * references, by a delayed request or by a close as a user would make it. Delayed ends happen in
 * Idle, so the checks before and after that call are the heart of most tests. ProbeWidget's static
 * hooks report from the widget's destructor and from its Apply event, while WindowLog keeps the
 * notices of opening and closing in order.
 */
#include "NUVVidFraDialog.h"
#include "ProbeWidget.h"
#include "ToolkitFixture.h"

namespace {

using Reason = NUVToolkitAccess::CloseReason;

// Records what the toolkit tells observers about windows.
class WindowLog {
 public:
  // The callbacks hold this, so the log must stay in place until its destructor removes the
  // observer. Tests create it before OpenPanel so that the notice of opening is caught.
  WindowLog() {
    id_ = NUVToolkitAccess::AddObserver(
        {[this](NUVVidFraWindow*, const NUVToolkitWindowInfo& info) {
           events.push_back("opened " + info.name);
           // Keeps a copy, so a test can examine the description as it was at the moment of
           // opening, even after the window has changed or gone.
           opened.push_back(info);
         },
         [this](NUVVidFraWindow*, const NUVToolkitWindowInfo& info, Reason reason) {
           // Gives entries such as "closed TestPanel frame"; the last word tells which path closed
           // the window.
           events.push_back("closed " + info.name + " " + NUVToolkitAccess::ReasonName(reason));
         },
         nullptr, nullptr});
  }
  ~WindowLog() { NUVToolkitAccess::RemoveObserver(id_); }
  std::vector<std::string> events;
  std::vector<NUVToolkitWindowInfo> opened;

 private:
  // The registration to give back in the destructor; without that the toolkit would go on calling
  // into a dead log.
  int id_;
};

class WidgetLifecycleTest : public ToolkitTest {
 protected:
  WidgetLifecycleTest() : ToolkitTest(ProbeResourceDirectories()) {}
  // The hooks are static and their lambdas refer to locals of the test body, which are gone by
  // now. They are cleared before the base class tears down, so that a widget ending there cannot
  // call them.
  void TearDown() override {
    ProbeWidget::onDestroyed = nullptr;
    ProbeWidget::onApply = nullptr;
    ToolkitTest::TearDown();
  }
};

TEST_F(WidgetLifecycleTest, DelayedDestructionEndsAWidgetStillReferencedAtTheNextIdleMoment) {
  // The holder keeps its reference until the widget tells it of its end, as the player
  // customisation does with its settings widget.
  ProbeWidget* holder = new ProbeWidget;
  holder->AddRef();  // a second holder, which forgets it the same way
  int ended = 0;
  bool weakWasNull = false;
  ProbeWidget::onDestroyed = [&](ProbeWidget* w, bool weakNull) {
    ++ended;
    weakWasNull = weakNull;
    // Stands for a holder that drops its pointer when told of the end; it must not call Release,
    // as the destructor is already running.
    if (w == holder) holder = nullptr;
  };
  holder->RequestDelayedDestruction();
  holder->RequestDelayedDestruction();  // a second request changes nothing
  EXPECT_EQ(ended, 0);
  // Two requests for the same widget count as one pending destruction.
  EXPECT_EQ(NUVToolkitAccess::PendingDestructions(), 1);
  // Both references, from creation and from AddRef, are still held here. The request ends the
  // widget in spite of them.
  Idle();
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(holder, nullptr);
  // Weak references are null for the whole destructor.
  EXPECT_TRUE(weakWasNull);
  EXPECT_EQ(NUVToolkitAccess::PendingDestructions(), 0);
}

TEST_F(WidgetLifecycleTest, AWidgetReleasedBeforeTheIdleMomentEndsAtOnceAndOnlyOnce) {
  int ended = 0;
  ProbeWidget::onDestroyed = [&](ProbeWidget*, bool) { ++ended; };
  auto* probe = new ProbeWidget;
  probe->RequestDelayedDestruction();
  // This gives back the only reference, so the widget is destroyed inside the call, with its
  // request still pending.
  probe->Release();
  EXPECT_EQ(ended, 1);
  // The request has to vanish with the widget; if it stayed queued, this would destroy the same
  // object a second time.
  Idle();
  EXPECT_EQ(ended, 1);
}

TEST_F(WidgetLifecycleTest, ARequestFromTheDestructorIsIgnored) {
  // The hook runs inside the destructor, so a request accepted here would leave a pointer to a
  // destroyed widget in the queue for the next Idle.
  ProbeWidget::onDestroyed = [](ProbeWidget* w, bool) { w->RequestDelayedDestruction(); };
  (new ProbeWidget)->Release();
  EXPECT_EQ(NUVToolkitAccess::PendingDestructions(), 0);
  Idle();
}

TEST_F(WidgetLifecycleTest, AnEndThatComesDuringAnEventOfTheWidgetWaitsForTheEvent) {
  auto* probe = new ProbeWidget;
  ASSERT_EQ(probe->SetCustomStyle("probe.sypstyle", "Default", ""), S_OK);
  // Watches the widget without keeping it alive, and turns null when it ends.
  NUVBaseUnknown_WR weak(probe);
  bool aliveAfterNestedIdle = false;
  // The handler asks for the end and runs idle work itself, as a nested event loop would.
  ProbeWidget::onApply = [&](ProbeWidget* w) {
    w->RequestDelayedDestruction();
    Idle();
    aliveAfterNestedIdle = !weak.IsNull();
    w->level = 1;  // still usable
  };
  ASSERT_TRUE(NUVToolkitAccess::RaiseEvent(probe, "Apply").ok);
  EXPECT_TRUE(aliveAfterNestedIdle);
  // Leaving the event does not end the widget either: the request waits for the first Idle outside
  // the handler.
  EXPECT_FALSE(weak.IsNull());
  Idle();
  EXPECT_TRUE(weak.IsNull());
}

// A dialog the test opened, as the player customisation opens its panel: the dialog is held
// by its creation reference, the content by the test's and the dialog's.
struct Panel {
  NUVVidFraDialog* dialog = nullptr;
  ProbeWidget* content = nullptr;
};

// Builds a dialog around a new ProbeWidget and shows it. The content then has two references, the
// caller's and the dialog's, and the caller must settle its own unless a delayed request ends the
// widget.
Panel OpenPanel(bool autoClose, bool styled = true) {
  Panel p;
  p.content = new ProbeWidget;
  if (styled) p.content->SetCustomStyle("probe.sypstyle", "Default", "");
  p.dialog = new NUVVidFraDialog(nullptr, NUVString("TestPanel"));
  p.dialog->SetTitle(NUVUnicodeString("Probe settings"));
  p.dialog->SetApplicativeWidget(p.content);
  // The raw values match the names checked further down: 1 is described as Close here, and 32, the
  // escape button, as Cancel.
  p.dialog->SetStandardButtons(NUVSYPEnumBitField<NUVVidFraDialog::StandardButton>(1));
  p.dialog->SetEscapeButton(static_cast<NUVVidFraDialog::StandardButton>(32));
  p.dialog->SetAutoCloseFlag(autoClose ? 1 : 0);
  p.dialog->SetCompactFlag(1);
  p.dialog->SetResizableFlag(0);
  p.dialog->SetMovableFlag(1);
  // Shown last, because the notice of opening describes the window as it stands; with an earlier
  // call the title, content or flags could be missing from it.
  p.dialog->SetVisibleFlag(1);
  return p;
}

TEST_F(WidgetLifecycleTest, OpeningAWindowListsItAndDescribesIt) {
  WindowLog log;
  Panel p = OpenPanel(true);
  ASSERT_EQ(NUVToolkitAccess::OpenDialogs(), std::vector<NUVVidFraDialog*>{p.dialog});
  EXPECT_EQ(NUVToolkitAccess::GetContent(p.dialog), p.content);
  ASSERT_EQ(log.opened.size(), 1u);
  const NUVToolkitWindowInfo& info = log.opened[0];
  EXPECT_EQ(info.name, "TestPanel");
  EXPECT_EQ(info.className, "NUVVidFraDialog");
  EXPECT_EQ(info.title, "Probe settings");
  EXPECT_EQ(info.contentClass, "ProbeWidget");
  EXPECT_TRUE(info.isDialog && info.visible && info.autoClose && info.compact && info.movable);
  EXPECT_FALSE(info.resizable);
  EXPECT_EQ(NUVToolkitAccess::StandardButtonNames(info.standardButtons), "Close");
  EXPECT_EQ(NUVToolkitAccess::StandardButtonNames(info.escapeButton), "Cancel");

  // The dialog holds a reference on its content: the test's own may go.
  EXPECT_EQ(p.content->GetReferenceCount(), 2u);
  p.content->Release();
  p.dialog->RequestDelayedDestruction();
  Idle();
  // The content dies along with the dialog, yet there is a single closing entry, and its reason is
  // the dialog's own destruction, not the content's.
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"opened TestPanel", "closed TestPanel destroyed"}));
  EXPECT_TRUE(NUVToolkitAccess::OpenWindows().empty());
}

TEST_F(WidgetLifecycleTest, AnAutoClosingDialogIsTakenDownWhenItsContentEndsItself) {
  WindowLog log;
  Panel p = OpenPanel(true);
  // Neither the dialog's creation reference nor the content's is given back: both end by the
  // toolkit, and the content's end tells its holder.
  ProbeWidget::onDestroyed = [&](ProbeWidget* w, bool) {
    // Clears both pointers at once, since the end of the content takes this auto-closing dialog
    // with it.
    if (w == p.content) p = Panel();
  };
  ASSERT_TRUE(NUVToolkitAccess::RaiseEvent(p.content, "Apply").ok);
  ASSERT_EQ(NUVToolkitAccess::SetProperty(p.content, "Level", 3).ok, true);
  // Only sets the end in motion: the dialog is still listed after the call, and content and dialog
  // go in the next Idle.
  p.content->OnDismiss(nullptr, nullptr);
  EXPECT_EQ(NUVToolkitAccess::OpenDialogs().size(), 1u);
  Idle();
  EXPECT_EQ(p.content, nullptr);
  EXPECT_TRUE(NUVToolkitAccess::OpenDialogs().empty());
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"opened TestPanel", "closed TestPanel content-destroyed"}));
}

TEST_F(WidgetLifecycleTest, ADialogThatDoesNotAutoCloseStaysOpenWithoutContent) {
  WindowLog log;
  Panel p = OpenPanel(false);
  p.content->Release();  // the dialog's reference is the last
  // The pointer is still good after the Release above, because the dialog's reference keeps the
  // content alive until Idle.
  p.content->RequestDelayedDestruction();
  Idle();
  ASSERT_EQ(NUVToolkitAccess::OpenDialogs(), std::vector<NUVVidFraDialog*>{p.dialog});
  EXPECT_EQ(NUVToolkitAccess::GetContent(p.dialog), nullptr);
  EXPECT_EQ(NUVToolkitAccess::DescribeWindow(p.dialog).contentClass, "");
  // Nothing else ends a dialog without auto-close, so the test has to ask for it.
  p.dialog->RequestDelayedDestruction();
  Idle();
}

const struct CloseCase {
  const char* name;
  bool autoClose;
  int how;  // 0 frame, 1 Escape, 2 the Close standard button
  // The entry expected in the log after "opened TestPanel".
  const char* closed;
  // Whether the dialog object itself is destroyed in Idle. In the rows it follows autoClose; the
  // content ends in either case.
  bool dialogEnds;
} closeCases[] = {
    {"FrameAutoClose", true, 0, "closed TestPanel frame", true},
    {"EscapeAutoClose", true, 1, "closed TestPanel escape", true},
    {"CloseButtonAutoClose", true, 2, "closed TestPanel button", true},
    {"FrameNoAutoClose", false, 0, "closed TestPanel frame", false},
    {"EscapeNoAutoClose", false, 1, "closed TestPanel escape", false},
};

// Adds the parameter through WithParamInterface, because the fixture already is a gtest Test and
// TestWithParam would bring in that base a second time.
class WindowCloseTest : public WidgetLifecycleTest,
                        public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WindowCloseTest, ClosingByTheUserDestroysTheContentAndTakesDownAnAutoClosingDialog) {
  const CloseCase& c = GetParam();
  WindowLog log;
  Panel p = OpenPanel(c.autoClose);
  bool contentEnded = false;
  ProbeWidget::onDestroyed = [&](ProbeWidget* w, bool) {
    if (w == p.content) {
      contentEnded = true;
      p.content = nullptr;
    }
  };
  // A plain pointer cannot show whether the dialog was destroyed; this reference becomes null when
  // it is.
  NUVBaseUnknown_WR dialogAlive(p.dialog);
  NUVToolkitResult r =
      c.how == 2
          ? NUVToolkitAccess::PressStandardButton(p.dialog, NUVVidFraDialog::Close)
          : NUVToolkitAccess::CloseWindow(p.dialog, c.how == 0 ? Reason::Frame : Reason::Escape);
  ASSERT_TRUE(r.ok) << r.error;
  // Closing takes the window off the list at once, although the dialog and its content live on
  // until Idle.
  EXPECT_TRUE(NUVToolkitAccess::OpenWindows().empty());
  EXPECT_FALSE(contentEnded);  // at the next idle moment
  Idle();
  EXPECT_TRUE(contentEnded);
  EXPECT_EQ(dialogAlive.IsNull(), c.dialogEnds);
  // Destroying the auto-closing dialog in Idle adds no second entry: the close by the user was
  // already reported.
  EXPECT_EQ(log.events, (std::vector<std::string>{"opened TestPanel", c.closed}));
  // A closed dialog is closed only once.
  if (!c.dialogEnds) {
    EXPECT_FALSE(NUVToolkitAccess::CloseWindow(p.dialog, Reason::Frame).ok);
    p.dialog->RequestDelayedDestruction();
    Idle();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowCloseTest, ::testing::ValuesIn(closeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetLifecycleTest, ButtonsThatDoNotCloseAndEscapeWithoutAnEscapeButtonChangeNothing) {
  Panel p = OpenPanel(true);
  p.dialog->SetStandardButtons(
      NUVSYPEnumBitField<NUVVidFraDialog::StandardButton>(NUVVidFraDialog::Apply));
  p.dialog->SetEscapeButton(NUVVidFraDialog::NoStandardButton);
  // Apply is shown, so pressing it succeeds, but it does not close the dialog. OK is not among the
  // buttons set above, so the next press fails.
  EXPECT_TRUE(NUVToolkitAccess::PressStandardButton(p.dialog, NUVVidFraDialog::Apply).ok);
  NUVToolkitResult r = NUVToolkitAccess::PressStandardButton(p.dialog, NUVVidFraDialog::OK);
  EXPECT_EQ(r.error, "the dialog shows no OK button");
  r = NUVToolkitAccess::CloseWindow(p.dialog, Reason::Escape);
  EXPECT_EQ(r.error, "Escape does nothing in this window");
  // Escape acts through the button assigned to it. With none it does nothing, and with Help it is
  // refused, since Help closes nothing.
  p.dialog->SetEscapeButton(NUVVidFraDialog::Help);
  r = NUVToolkitAccess::CloseWindow(p.dialog, Reason::Escape);
  EXPECT_EQ(r.error, "the escape button Help does not close the dialog");
  Idle();
  EXPECT_EQ(NUVToolkitAccess::OpenDialogs().size(), 1u);
  p.content->Release();
  p.dialog->RequestDelayedDestruction();
}

TEST_F(WidgetLifecycleTest, StalePointersGiveErrorsNotCrashes) {
  Panel p = OpenPanel(true);
  // Leaves the dialog's reference as the last, so that the content ends together with the dialog.
  p.content->Release();
  NUVVidFraDialog* dialog = p.dialog;
  // Converted to the base pointer while the widget is alive. After Idle both pointers are stale
  // and may only be handed to NUVToolkitAccess, never dereferenced.
  NUVVidWidget* content = p.content;
  dialog->RequestDelayedDestruction();
  Idle();
  EXPECT_FALSE(NUVToolkitAccess::IsLive(dialog));
  EXPECT_FALSE(NUVToolkitAccess::IsLive(content));
  EXPECT_EQ(NUVToolkitAccess::CloseWindow(dialog, Reason::Frame).error, "the window is gone");
  EXPECT_EQ(NUVToolkitAccess::GetContent(dialog), nullptr);
  EXPECT_EQ(NUVToolkitAccess::SetProperty(content, "Level", 1).error, "the widget is gone");
  EXPECT_EQ(NUVToolkitAccess::RaiseEvent(content, "Apply").error, "the widget is gone");
  // There is no error text in this result, so a widget that is gone simply has no controls.
  EXPECT_TRUE(NUVToolkitAccess::Controls(content).empty());
}

TEST_F(WidgetLifecycleTest, AWidgetMovedToAnotherWindowLeavesTheFirst) {
  Panel p = OpenPanel(true);
  auto* other = new NUVVidFraDialog(nullptr, NUVString("Other"));
  // The content is still in the first dialog; setting it here takes it out of there without a
  // separate call.
  other->SetApplicativeWidget(p.content);
  EXPECT_EQ(p.dialog->GetApplicativeWidget(), nullptr);
  EXPECT_EQ(other->GetApplicativeWidget(), p.content);
  // One reference is the test's and one the new dialog's. Had the first dialog kept its own, the
  // count would be 3.
  EXPECT_EQ(p.content->GetReferenceCount(), 2u);
  // Ending a window gives back its reference on the content.
  other->RequestDelayedDestruction();
  p.dialog->RequestDelayedDestruction();
  Idle();
  // Only the dialog that held the content gives a reference back, 2 - 1 = 1; a second one from the
  // first dialog would have destroyed the widget under the test.
  EXPECT_EQ(p.content->GetReferenceCount(), 1u);
  p.content->Release();
}

}  // namespace
