/*
 * Feeds small style documents to NUVSypStyleFile and checks what comes back. Parse takes a file
 * name and the content, Load takes a path; both return something that tests false on failure and
 * put the reason in the error string. A good document is then walked from template to child node
 * to attribute. Bad ones are rows of a table run through one parameterised test, where the message
 * must begin with the given name, the line and the fault. Nesting depth and a path that cannot be
 * read have tests of their own.
 */
#include <gtest/gtest.h>

#include "HostPlatform/toolkit/NUVSypStyleFile.h"

namespace {

TEST(StyleFileTest, ReadsTemplatesControlsAndTheirLines) {
  std::string error;
  const auto file = NUVSypStyleFile::Parse("a.sypstyle",
                                           "<?xml version=\"1.0\"?>\n"
                                           "<!-- comment -->\n"
                                           "<SypStyle>\n"
                                           "  <Template name=\"Default\">\n"
                                           "    <GroupBox name=\"Box\" visible=\"false\">\n"
                                           "      <SpinBox property=\"Angle\" min=\"1\"\n"
                                           "               max=\"MaxAngle\"/>\n"
                                           "    </GroupBox>\n"
                                           "    <Button event=\"Go\"/>\n"
                                           "  </Template>\n"
                                           "  <Template name=\"Small\"/>\n"
                                           "</SypStyle>\n",
                                           error);
  // An assertion rather than an expectation, because the lines below dereference the result.
  ASSERT_TRUE(file) << error;
  ASSERT_EQ(file->Templates().size(), 2u);
  const NUVSypStyleNode* t = file->FindTemplate("Default");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->children.size(), 2u);
  const NUVSypStyleNode& box = t->children[0];
  EXPECT_EQ(box.element, "GroupBox");
  EXPECT_EQ(box.line, 5);
  ASSERT_EQ(box.children.size(), 1u);
  EXPECT_EQ(box.children[0].line, 6);
  // A limit may name a property instead of giving a number, and the node keeps that name as text.
  EXPECT_EQ(*box.children[0].Attribute("max"), "MaxAngle");
  EXPECT_EQ(t->children[1].line, 9);
  EXPECT_EQ(file->FindTemplate("Missing"), nullptr);
}

const struct StyleErrorCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters and digits, or underscores.
  const char* name;
  const char* content;
  // The start of the message, not all of it: a row may leave out whatever follows the part it
  // cares about.
  const char* expected;
} styleErrors[] = {
    {"MalformedXml", "<SypStyle>\n<Template name=\"A\">\n</SypStyle>\n",
     "s.sypstyle:3: Start-end tags mismatch"},
    {"EmptyFile", "", "s.sypstyle:1: No document element found"},
    {"WrongRoot", "<Style/>", "s.sypstyle:1: the root element is <Style>, not <SypStyle>"},
    {"RootAttribute", "<SypStyle version=\"2\"/>",
     "s.sypstyle:1: unknown attribute 'version' of <SypStyle>"},
    {"NotATemplate", "<SypStyle>\n  <SpinBox/>\n</SypStyle>",
     "s.sypstyle:2: <SypStyle> holds templates only, not <SpinBox>"},
    {"TemplateWithoutName", "<SypStyle><Template/></SypStyle>",
     "s.sypstyle:1: <Template> needs a non-empty attribute 'name'"},
    {"TemplateTwice", "<SypStyle>\n<Template name=\"A\"/>\n<Template name=\"A\"/>\n</SypStyle>",
     "s.sypstyle:3: the template 'A' is defined twice"},
    {"UnknownControl",
     "<SypStyle><Template name=\"A\">\n\n<Dial property=\"X\"/></Template></SypStyle>",
     "s.sypstyle:3: unknown control <Dial>"},
    {"UnknownAttribute",
     "<SypStyle><Template name=\"A\">\n<Button event=\"E\" colour=\"red\"/>"
     "</Template></SypStyle>",
     "s.sypstyle:2: unknown attribute 'colour' of <Button>"},
    {"MissingProperty",
     "<SypStyle><Template name=\"A\">\n<SpinBox min=\"1\"/></Template></SypStyle>",
     "s.sypstyle:2: <SpinBox> needs the attribute 'property'"},
    {"SliderWithoutLimits",
     "<SypStyle><Template name=\"A\">\n<Slider property=\"X\" min=\"0\"/></Template></SypStyle>",
     "s.sypstyle:2: <Slider> needs the attribute 'max'"},
    {"BadBoolean",
     "<SypStyle><Template name=\"A\">\n<GroupBox visible=\"no\"/></Template></SypStyle>",
     "s.sypstyle:2: attribute 'visible' of <GroupBox> must be true or false, not 'no'"},
    {"BadLimit",
     "<SypStyle><Template name=\"A\">\n<SpinBox property=\"X\" min=\"1 0\"/></Template></SypStyle>",
     "s.sypstyle:2: attribute 'min' of <SpinBox> must be a number or the name of a property"},
    {"BadPropertyName",
     "<SypStyle><Template name=\"A\">\n<CheckBox property=\"9lives\"/></Template></SypStyle>",
     "s.sypstyle:2: attribute 'property' of <CheckBox> must name a property or an event"},
    {"NameTwice",
     "<SypStyle><Template name=\"A\">\n<GroupBox name=\"B\">\n<Label name=\"B\" label=\"L\"/>"
     "</GroupBox></Template></SypStyle>",
     "s.sypstyle:3: the name 'B' is given twice in the template"},
    {"ChildOfLeaf",
     "<SypStyle><Template name=\"A\">\n<Button event=\"E\">\n<Label label=\"L\"/></Button>"
     "</Template></SypStyle>",
     "s.sypstyle:3: <Button> cannot hold <Label>"},
    {"TextInTemplate", "<SypStyle><Template name=\"A\">\nhello</Template></SypStyle>",
     "s.sypstyle:1: unexpected text in <Template>"},
    {"LabelWithoutText", "<SypStyle><Template name=\"A\">\n<Label/></Template></SypStyle>",
     "s.sypstyle:2: <Label> needs the attribute 'label'"},
    // Character references give values control characters; the report stays one line.
    {"LineEndInAQuotedValue",
     "<SypStyle>\n<Template name=\"a&#10;b\"/>\n<Template name=\"a&#10;b\"/></SypStyle>",
     "s.sypstyle:3: the template 'a\\nb' is defined twice"},
    {"ControlCharactersInAQuotedValue",
     "<SypStyle><Template name=\"A\">\n<Label label=\"L\" visible=\"&#13;&#9;&#1;\"/>"
     "</Template></SypStyle>",
     R"(s.sypstyle:2: attribute 'visible' of <Label> must be true or false, not '\r\t\x01')"},
};

class StyleFileErrorTest : public ::testing::TestWithParam<StyleErrorCase> {};

TEST_P(StyleFileErrorTest, NamesTheFileTheLineAndTheFault) {
  std::string error;
  const auto file = NUVSypStyleFile::Parse("s.sypstyle", GetParam().content, error);
  EXPECT_FALSE(file);
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix; a match further on gives npos.
  EXPECT_EQ(error.rfind(GetParam().expected, 0), 0u) << error;
  // Looks at the whole message, including any tail that the prefix comparison leaves unchecked.
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
}

// Adds one test per row, named after it, for example
// Cases/StyleFileErrorTest.NamesTheFileTheLineAndTheFault/EmptyFile.
INSTANTIATE_TEST_SUITE_P(Cases, StyleFileErrorTest, ::testing::ValuesIn(styleErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Controls are read and built recursively: nesting is bounded before it can exhaust the stack.
TEST(StyleFileTest, NestingIsBounded) {
  const auto nested = [](int depth) {
    std::string content = "<SypStyle><Template name=\"A\">\n";
    for (int i = 0; i < depth; ++i) content += "<GroupBox>";
    content += "<Label label=\"L\"/>";
    for (int i = 0; i < depth; ++i) content += "</GroupBox>";
    return content + "</Template></SypStyle>";
  };
  // One string serves all three calls. Both messages are compared whole, so a failing call has to
  // replace the old text, not add to it.
  std::string error;
  // 63 boxes put the Label at level 64, the deepest that is accepted.
  EXPECT_TRUE(NUVSypStyleFile::Parse("s.sypstyle", nested(NUVSypStyleFile::kMaxNesting - 1), error))
      << error;
  // With 64 boxes the boxes still fit and the Label at level 65 is the first element refused, so
  // the message names the Label.
  EXPECT_FALSE(NUVSypStyleFile::Parse("s.sypstyle", nested(NUVSypStyleFile::kMaxNesting), error));
  EXPECT_EQ(error, "s.sypstyle:2: <Label> nests controls deeper than 64 levels");
  // Here the 65th GroupBox is refused before any Label is reached. The depth is far beyond the
  // limit to show that reading stops there and does not recurse through the rest.
  EXPECT_FALSE(NUVSypStyleFile::Parse("s.sypstyle", nested(100000), error));
  EXPECT_EQ(error, "s.sypstyle:2: <GroupBox> nests controls deeper than 64 levels");
}

TEST(StyleFileTest, AFileThatCannotBeReadIsNamed) {
  std::string error;
  EXPECT_FALSE(NUVSypStyleFile::Load("/nonexistent/x.sypstyle", error));
  // The message has the path but no line number, as no content was read; only its start is
  // compared.
  EXPECT_EQ(error.rfind("/nonexistent/x.sypstyle: cannot read the style file", 0), 0u) << error;
}

}  // namespace
