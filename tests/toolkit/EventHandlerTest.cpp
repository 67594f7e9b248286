/*
 * Checks the event handler that reaches a ProbeWidget member function through a weak reference.
 * Each test builds a handler on a probe, delivers arguments to it and looks at two results: the
 * calls the probe recorded and the check reports the recorder gathered. Between them the tests
 * tell apart a delivery that works, one dropped silently because the target is gone, and one
 * dropped with a report because something was passed wrongly.
 */
#include "HostPlatform/testing/NUVTestChecks.h"
#include "NUVBoxingOfdouble.h"
#include "NUVSYPEventArgs.h"
#include "NUVSYPMethEventHandlers.h"
#include "ProbeWidget.h"
#include "ToolkitFixture.h"

namespace {

using Handler = NUVSYPWRefMethEventHandler<ProbeWidget, NUVSYPEventArgs>;

class EventHandlerTest : public ToolkitTest {
 protected:
  EventHandlerTest() : ToolkitTest(ProbeResourceDirectories()) {}
  // The toolkit is reset first, and the recorder exists before any handler is made, because some
  // of the expected reports come from the handler's constructor. The echo is off as these reports
  // are provoked on purpose.
  void SetUp() override {
    ToolkitTest::SetUp();
    nuvtest::SetCheckEcho(false);
    recorder_ = std::make_unique<nuvtest::CheckRecorder>();
    args_.Attach(new NUVSYPEventArgs(NUVUnicodeString("Apply")));
  }
  // Undoes SetUp in reverse order, so the echo is on again before the base class checks for
  // widgets left alive.
  void TearDown() override {
    args_.Reset();
    recorder_.reset();
    nuvtest::SetCheckEcho(true);
    ToolkitTest::TearDown();
  }
  const std::vector<NUVCheckReport>& Reports() const { return recorder_->Reports(); }
  NUVBaseUnknown_var args_;

 private:
  std::unique_ptr<nuvtest::CheckRecorder> recorder_;
};

TEST_F(EventHandlerTest, DeliversToTheMemberFunctionHoldingTheTargetMeanwhile) {
  Held<ProbeWidget> probe(new ProbeWidget);
  Held<Handler> handler(new Handler(probe.Get(), &ProbeWidget::OnApply));
  EXPECT_EQ(handler->GetArgumentClass(), NUVSYPEventArgs::MetaObject());
  EXPECT_EQ(handler->IsTargetGone(), 0);
  EXPECT_STREQ(handler->IsA(), "NUVSYPEventHandler");

  // The sender lives on the stack and is compared by address only.
  NUVBaseUnknown sender;
  handler->Deliver(&sender, args_);
  ASSERT_EQ(probe->applyCalls.size(), 1u);
  EXPECT_EQ(probe->applyCalls[0].sender, &sender);
  EXPECT_EQ(probe->applyCalls[0].eventName, "Apply");
  // Two references during the call: the test's own and one the handler takes for its duration. The
  // count below is back to 1 once Deliver has returned.
  EXPECT_EQ(probe->applyCalls[0].referencesDuringCall, 2u);
  // The handler keeps no reference on its target.
  EXPECT_EQ(probe->GetReferenceCount(), 1u);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(EventHandlerTest, AHandlerThatOutlivesItsWidgetDropsEventsSilently) {
  auto* probe = new ProbeWidget;
  Held<Handler> handler(new Handler(probe, &ProbeWidget::OnApply));
  // This gives back the only reference, so the widget ends here while the handler still points at
  // it weakly.
  probe->Release();
  EXPECT_EQ(ProbeWidget::alive, 0);
  EXPECT_NE(handler->IsTargetGone(), 0);
  EXPECT_EQ(handler->LookupTarget(nullptr), nullptr);
  handler->Deliver(nullptr, args_);
  EXPECT_TRUE(Reports().empty());
}

struct ExpectedReport {
  const char* reporter;
  const char* expression;
  const char* source;
  const char* comment;  // null: none
};

// The sizes are asserted first so that the loop stays within both vectors. A failed ASSERT leaves
// this helper only; the calling test continues.
void ExpectReports(const std::vector<NUVCheckReport>& reports,
                   const std::vector<ExpectedReport>& expected) {
  ASSERT_EQ(reports.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(reports[i].reporter, expected[i].reporter) << i;
    EXPECT_EQ(reports[i].expression, expected[i].expression) << i;
    EXPECT_EQ(reports[i].source, expected[i].source) << i;
    // Any positive line passes, which lets the reporting code move within its source.
    EXPECT_GT(reports[i].line, 0) << i;
    if (expected[i].comment)
      EXPECT_EQ(reports[i].comment.value_or("(none)"), expected[i].comment) << i;
    else
      EXPECT_FALSE(reports[i].comment.has_value()) << i;
  }
}

TEST_F(EventHandlerTest, ArgumentsOfAnotherClassAreReportedAndDropped) {
  Held<ProbeWidget> probe(new ProbeWidget);
  Held<Handler> handler(new Handler(probe.Get(), &ProbeWidget::OnApply));
  // A boxed double and a null argument fail the same check, so two equal reports are expected and
  // the member function is not reached.
  handler->Deliver(nullptr, NUVBoxingOfdouble::Box(1));
  handler->Deliver(nullptr, nullptr);
  EXPECT_TRUE(probe->applyCalls.empty());
  ExpectReports(Reports(),
                {{"Check_Pointer_Failed__", "pArgs", "NUVSYPTypedArgEventHandler", nullptr},
                 {"Check_Pointer_Failed__", "pArgs", "NUVSYPTypedArgEventHandler", nullptr}});
}

TEST_F(EventHandlerTest, ANullMemberFunctionIsReportedAtConstructionAndAtDelivery) {
  Held<ProbeWidget> probe(new ProbeWidget);
  // The constructor makes the first report and Deliver the second; a null member function does not
  // stop the handler from being built.
  Held<Handler> handler(new Handler(probe.Get(), nullptr));
  handler->Deliver(nullptr, args_);
  ExpectReports(
      Reports(),
      {{"Check_TRUE_Failed__", "_pMemberFunc != NULL", "NUVSYPAbstractMethEventHandler", nullptr},
       {"Check_TRUE_Failed__", "_pMemberFunc != NULL", "NUVSYPAbstractMethEventHandler", nullptr}});
  // The weak reference was still made.
  EXPECT_EQ(handler->IsTargetGone(), 0);
}

TEST_F(EventHandlerTest, ANullTargetOrAnExtensionLeavesTheReferenceEmpty) {
  Held<Handler> none(new Handler(nullptr, &ProbeWidget::OnApply));
  Held<ProbeWidget> host(new ProbeWidget);
  // The extension answers GetImpl(0) with its host, so it fails the test that an object is its own
  // implementation. It keeps a plain pointer to the host, which is declared earlier and therefore
  // released later.
  Held<ProbeExtension> extension(new ProbeExtension(host.Get()));
  Held<Handler> onExtension(new Handler(extension.Get(), &ProbeWidget::OnApply));
  EXPECT_NE(none->IsTargetGone(), 0);
  EXPECT_NE(onExtension->IsTargetGone(), 0);
  // Adds no report: both expected ones come from the two constructors, and delivery through an
  // empty reference is silent.
  onExtension->Deliver(nullptr, args_);
  EXPECT_TRUE(extension->applyCalls.empty());
  ExpectReports(
      Reports(),
      {{"Check_Pointer_Failed__", "i_pObj", "NUVSYPWRefMethEventHandler", nullptr},
       {"Check_TRUE_Failed__", "i_pObj->GetImpl() == i_pObj", "NUVSYPWRefMethEventHandler",
        "i_pObj may be an extension; referencing an extension with a weak-ref is not "
        "possible."}});
}

TEST_F(EventHandlerTest, ATargetWhoseClassIsNotTheHandlersIsReportedAndDropped) {
  // The C++ type fits the handler, but the meta class names NUVVidCtl, and the lookup goes by the
  // meta class.
  Held<MisdescribedProbeWidget> probe(new MisdescribedProbeWidget);
  Held<Handler> handler(new Handler(probe.Get(), &ProbeWidget::OnApply));
  handler->Deliver(nullptr, args_);
  EXPECT_TRUE(probe->applyCalls.empty());
  ExpectReports(Reports(),
                {{"Check_Pointer_Failed__", "pObj", "NUVSYPWRefMethEventHandler", nullptr}});
  // A lookup that fails must not keep a reference on the object it refused.
  EXPECT_EQ(probe->GetReferenceCount(), 1u);
}

}  // namespace
