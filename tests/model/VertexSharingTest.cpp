#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/VertexSharing.h"

namespace {

using nuvhost::model::Vertex;
using nuvhost::model::VertexSharing;

Vertex At(float x, float y = 0.0f) {
  return {{x, y, 0}, {0, 0, 1}, {1, 1, 1}};
}

// Equal means equal in every bit: another normal, colour, texture coordinate or texture, or
// -0 for 0, is another vertex, and a NaN is equal to the same NaN.
TEST(VertexSharing, SharesVerticesEqualInEveryBit) {
  Vertex base = At(1.0f);
  std::vector<Vertex> vertices(7, base);
  vertices[1].normal[0] = 0.5f;
  vertices[2].colour[1] = 0.5f;
  vertices[3].uv[0] = 0.5f;
  vertices[4].texture = 0;
  vertices[5].position[1] = -0.0f;
  vertices[6].position[2] = std::nanf("");
  vertices.push_back(base);
  vertices.push_back(vertices[6]);
  const VertexSharing::Shares shares = VertexSharing::Of(vertices);
  EXPECT_EQ(shares.firsts, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(shares.shared, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 0, 6}));
}

// Built as the vertices come, past the table's first size: every vertex met again is found.
TEST(VertexSharing, FindsEveryVertexAgainAsTheListGrows) {
  std::vector<Vertex> list;
  VertexSharing sharing(list);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 5000; ++i) {
      const int row = i / 100, column = i % 100;
      ASSERT_EQ(sharing.Add(At(static_cast<float>(column), static_cast<float>(row))),
                static_cast<std::uint32_t>(i))
          << pass;
    }
  }
  EXPECT_EQ(list.size(), 5000u);
  EXPECT_EQ(list[4321].position[0], 21.0f);
  EXPECT_EQ(list[4321].position[1], 43.0f);
}

}  // namespace
