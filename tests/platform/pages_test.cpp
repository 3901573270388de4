#include "platform/core/pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace plat {
namespace {

bool AllZero(const PixelPages& p) {
  return std::all_of(p.data(), p.data() + p.size(), [](uint32_t v) { return v == 0; });
}

// Small and huge-page sizes: every value reads zero after Assign, whether
// the pages were new or written before, and the buffer's ends are usable.
TEST(PixelPages, AssignGivesZeroedValuesNewOrReused) {
  for (size_t count : {size_t{1}, size_t{1000}, size_t{640} * 480, size_t{1920} * 1080}) {
    PixelPages p;
    p.Assign(count);
    ASSERT_EQ(p.size(), count);
    ASSERT_TRUE(AllZero(p)) << count;
    std::fill(p.data(), p.data() + count, 0xFFFFFFFFu);
    p.Assign(count / 2 + 1);  // fits the pages it has: cleared, not remapped
    ASSERT_EQ(p.size(), count / 2 + 1);
    EXPECT_TRUE(AllZero(p)) << count;
    p[p.size() - 1] = 7;
    p.Assign(count * 3);  // needs more: new pages
    ASSERT_EQ(p.size(), count * 3);
    EXPECT_TRUE(AllZero(p)) << count;
    p.Assign(0);
    EXPECT_EQ(p.size(), 0u);
  }
}

// Making pages present changes no byte, at any alignment, for ranges under
// and over the size worth a call, and a null or empty range does nothing.
TEST(PrefaultPages, LeavesTheBytesAsTheyAre) {
  std::vector<uint8_t> block(40 * 4096 + 100);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 31 + 7);
  const std::vector<uint8_t> before = block;
  for (size_t offset : {size_t{0}, size_t{1}, size_t{4095}}) {
    for (size_t bytes : {size_t{0}, size_t{10}, size_t{4096}, size_t{17 * 4096 + 50}, size_t{39 * 4096}}) {
      PrefaultPages(block.data() + offset, bytes);
      ASSERT_EQ(block, before) << offset << " " << bytes;
    }
  }
  PrefaultPages(nullptr, 0);
  PrefaultPages(nullptr, size_t{1} << 20);
  PixelPages fresh;
  fresh.Assign(size_t{1} << 20);
  PrefaultPages(fresh.data(), fresh.size() * sizeof(uint32_t));
  EXPECT_TRUE(AllZero(fresh));
}

TEST(PixelPages, MovingHandsOverThePages) {
  PixelPages a;
  a.Assign(300000);
  a[299999] = 5;
  const uint32_t* pages = a.data();
  PixelPages b(std::move(a));
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(b.data(), pages);
  EXPECT_EQ(b[299999], 5u);
  PixelPages c;
  c.Assign(10);
  c = std::move(b);
  EXPECT_EQ(c.data(), pages);
  EXPECT_EQ(c.size(), 300000u);
}

}  // namespace
}  // namespace plat
