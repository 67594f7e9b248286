/*
 * Holds BatchNames::Of to giving each input path one output name, in input order: the stem of its
 * last component, made distinct with a numbered suffix. The table covers how stems are formed and
 * kept apart; a separate test covers stems too long for a folder entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/BatchNames.h"

namespace nuvhost {
namespace {

using Names = std::vector<std::string>;

struct NamesCase {
  const char* name;
  Names input;
  Names expected;
};

// In the third row x.stl finds x taken and becomes x-2; x-2.obj then finds its own stem taken and
// becomes x-2-2. Names are compared without regard to case but keep the case they were given.
const NamesCase namesData[] = {
    {"StemsOfTheFileNames", {"a/house.obj", "/abs/b/tree.glb", "car"}, {"house", "tree", "car"}},
    {"SameStemTakesASuffixInOrder", {"a/x.obj", "b/x.stl", "c/x.3mf"}, {"x", "x-2", "x-3"}},
    {"SuffixNeverTakesAGivenName", {"x.obj", "x.stl", "x-2.obj"}, {"x", "x-2", "x-2-2"}},
    {"CaseDoesNotTellNamesApart", {"House.obj", "house.stl"}, {"House", "house-2"}},
    {"NeverAPath", {"../..", "a/..", "dir/", "."}, {"model", "model-2", "model-3", "model-4"}},
    {"OnlyTheLastExtensionGoes", {"scan.tar.stl", "x.y.z"}, {"scan.tar", "x.y"}},
    // An output named after a dot-file would be hidden.
    {"LeadingDotsGo",
     {"a/.obj", "..stl", ".hidden.stl", "..x.y.obj", "...", ".", "b/."},
     {"obj", "stl", "hidden", "x.y", "model", "model-2", "model-3"}},
    {"NamesWithoutTheirDotsAreStillTakenOnce",
     {".obj", "obj.stl", "a/.OBJ", ".obj-2.ply"},
     {"obj", "obj-2", "OBJ-3", "obj-2-2"}},
    {"ControlCharactersAreReplaced", {"a\nb\x1b.obj"}, {"a_b_"}},
};

class BatchNamesTable : public testing::TestWithParam<NamesCase> {};

TEST_P(BatchNamesTable, NameEachModelOnce) {
  EXPECT_EQ(BatchNames::Of(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Models, BatchNamesTable, testing::ValuesIn(namesData),
                         [](const auto& info) { return std::string(info.param.name); });

// A name fits a folder's entry with its suffix and extension, cut between UTF-8 characters.
TEST(BatchNames, LongStemsAreCutWhole) {
  std::string stem;
  while (stem.size() < 300) stem += "\xc3\xa9";  // é
  const Names names = BatchNames::Of({stem + ".obj", stem + ".stl"});
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], stem.substr(0, BatchNames::kMaxStem));
  // The cut applies to the stem alone; the suffix comes on top of its kMaxStem bytes.
  EXPECT_EQ(names[1], names[0] + "-2");

  // The leading x shifts each two-byte é by one, so kMaxStem falls inside one and the cut steps
  // back a byte.
  const Names odd = BatchNames::Of({"x" + stem + ".obj"});
  EXPECT_EQ(odd[0].size(), BatchNames::kMaxStem - 1);  // not half an é
}

}  // namespace
}  // namespace nuvhost
