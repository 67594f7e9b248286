/*
 * Checks the text shown for a call status: three common codes by name, the others as 0x and eight
 * upper-case hex digits.
 */
#include <gtest/gtest.h>

#include "core/CallStatus.h"

namespace nuvhost {
namespace {

struct StatusCase {
  const char* name;
  HRESULT input;
  const char* expected;
};

// S_FALSE is a success code too, but its value 1 must stay distinguishable from S_OK.
const StatusCase data[] = {
    {"Ok", S_OK, "S_OK"},
    {"Fail", E_FAIL, "E_FAIL"},
    {"NotImplemented", E_NOTIMPL, "E_NOTIMPL"},
    {"OtherAsHex", static_cast<HRESULT>(0x8007000E), "0x8007000E"},
    {"FalseAsHex", S_FALSE, "0x00000001"},
};

class CallStatusText : public testing::TestWithParam<StatusCase> {};

TEST_P(CallStatusText, NamesTheStatus) {
  EXPECT_EQ(CallStatus::Text(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Statuses, CallStatusText, testing::ValuesIn(data),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nuvhost
