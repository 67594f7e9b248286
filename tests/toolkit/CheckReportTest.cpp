/*
 * Exercises the failed-check reporters together with the recorder, echo and hook that observe
 * them, and then the boxing of doubles. The reporters are called directly with made-up sources and
 * lines, so the tests compare exact text and need no check that really fails.
 */
#include <gtest/gtest.h>

#include "HostPlatform/testing/NUVTestChecks.h"
#include "NUVBoxingOfdouble.h"
#include "NUVCheck.h"

namespace {

TEST(CheckReportTest, EachReporterRecordsItsReportAndGoesOn) {
  nuvtest::CheckRecorder recorder;
  // Capturing starts before the first report and ends before any assertion, so that only the
  // reporters' own lines are in the text compared below.
  testing::internal::CaptureStderr();
  Check_Pointer_Failed__("i_pObj", "SourceA", 12, nullptr);
  Check_TRUE_Failed__("x == y", "SourceB", 34, "a comment");
  CheckFailure__("Bad thing!", "SourceC", 56, nullptr);
  const std::string shown = testing::internal::GetCapturedStderr();

  const auto& r = recorder.Reports();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].reporter, "Check_Pointer_Failed__");
  EXPECT_EQ(r[0].expression, "i_pObj");
  EXPECT_EQ(r[0].source, "SourceA");
  EXPECT_EQ(r[0].line, 12);
  EXPECT_FALSE(r[0].comment.has_value());
  EXPECT_EQ(r[1].reporter, "Check_TRUE_Failed__");
  EXPECT_EQ(r[1].comment.value_or(""), "a comment");
  EXPECT_EQ(r[2].reporter, "CheckFailure__");
  EXPECT_EQ(r[2].expression, "Bad thing!");

  // One line each on standard error, naming reporter, expression, source, line and comment.
  EXPECT_EQ(shown,
            "SourceA:12: Check_Pointer_Failed__: i_pObj\n"
            "SourceB:34: Check_TRUE_Failed__: x == y (a comment)\n"
            "SourceC:56: CheckFailure__: Bad thing!\n");
}

TEST(CheckReportTest, HookSeesReportsUntilRemovedAndRecordersNest) {
  std::vector<std::string> hooked;
  nuvtest::SetCheckEcho(false);
  nuvtest::SetCheckHook([&](const NUVCheckReport& r) { hooked.push_back(r.expression); });
  nuvtest::CheckRecorder outer;
  {
    // The outer recorder goes on recording while the inner one exists: it ends with two reports,
    // "first" and "second", while the inner one holds just "first".
    nuvtest::CheckRecorder inner;
    CheckFailure__("first", "S", 1, nullptr);
    EXPECT_EQ(inner.Reports().size(), 1u);
  }
  nuvtest::SetCheckHook(nullptr);
  CheckFailure__("second", "S", 2, nullptr);
  nuvtest::SetCheckEcho(true);
  EXPECT_EQ(hooked, std::vector<std::string>{"first"});
  EXPECT_EQ(outer.Reports().size(), 2u);
}

TEST(BoxingTest, UnboxGivesTheBoxedDoubleAndRefusesAnythingElse) {
  double value = 0;
  EXPECT_EQ(NUVBoxingOfdouble::Unbox(NUVBoxingOfdouble::Box(-2.5), value), 0);
  EXPECT_EQ(value, -2.5);

  // 9 is a marker: neither the empty variable nor the unrelated object may overwrite it when
  // unboxing is refused.
  value = 9;
  EXPECT_NE(NUVBoxingOfdouble::Unbox(NUVBaseUnknown_var(), value), 0);
  NUVBaseUnknown_var other;
  other.Attach(new NUVBaseUnknown);
  EXPECT_NE(NUVBoxingOfdouble::Unbox(other, value), 0);
  EXPECT_EQ(value, 9);
}

}  // namespace
