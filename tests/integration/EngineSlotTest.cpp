// The engine as a host built elsewhere sees it: every operation reached through its slot number,
// with the answers of an engine that has a catalogue without theaters and no terrain.

#include <gtest/gtest.h>

#include <cmath>

#include "terModuleFixture.h"
#include "terSlotCall.h"

namespace {

// Calls the engine's operations by slot number instead of through its interface class, on a module
// whose host has neither theaters nor a terrain. Call hands the slot and the arguments to
// terCallSlot, and the tests expect neutral answers: zeros, null pointers, an upward normal, a
// segment's own end point. Output arguments start with values that differ from the expected
// answer, so a result that was written can be told from one left alone. Order matters in the
// loading test, where a load takes a hold that a later close gives back.
class EngineSlotTest : public terModuleFixture {
 protected:
  // Result and the deduced argument types form the signature used for the call, and a slot number
  // known only at run time cannot check them. Literals must therefore have the operation's own
  // types, such as 10.0 for a double and 5000.0f for a float.
  template <class Result, class... Arguments>
  Result Call(int slot, Arguments... arguments) {
    return terCallSlot<Result>(module.Engine(), slot, arguments...);
  }
};

TEST_F(EngineSlotTest, CatalogueOperationsAnswerEmpty) {
  // The casts are needed because a bare nullptr would be deduced as std::nullptr_t, not as a
  // string pointer.
  Call<void>(2, static_cast<const char16_t*>(nullptr), static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(Call<int>(3), 0);
  EXPECT_EQ(Call<const char16_t*>(4, 0), nullptr);
  EXPECT_EQ(Call<const char16_t*>(5, 0), nullptr);
  EXPECT_EQ(Call<int>(6, u"Korea"), -1);
  EXPECT_EQ(Call<int>(7, 0), 0);
  EXPECT_EQ(Call<int>(8, 0), 0);
  EXPECT_EQ(Call<int>(9, u"Korea"), 0);
  char16_t buffer[16] = u"untouched";
  EXPECT_EQ(Call<int>(10, buffer, 16), 0);
  EXPECT_EQ(std::u16string(buffer), u"untouched");
  // Starts non-null, so the null found afterwards must have been stored by the call.
  void* theater = buffer;
  EXPECT_EQ(Call<int>(11, &theater), 1);
  EXPECT_EQ(theater, nullptr);
  Call<void>(1);
  EXPECT_EQ(Call<int>(3), 0);
}

TEST_F(EngineSlotTest, PointQueriesAnswerOutsideTheTerrain) {
  for (int slot : {15, 16, 17, 18, 36}) EXPECT_EQ(Call<float>(slot, 10.0, 10.0), 0.0f) << "slot " << slot;
  float normal[3] = {-1.0f, -1.0f, -1.0f};
  Call<void>(19, 10.0, 10.0, normal);
  EXPECT_EQ(normal[0], 0.0f);
  EXPECT_EQ(normal[1], 0.0f);
  EXPECT_EQ(normal[2], 1.0f);
  float frame[9];
  std::fill(frame, frame + 9, -1.0f);
  Call<void>(20, 10.0, 10.0, frame);
  // Indices 0, 4 and 8 are the diagonal of the 3 x 3 frame, so the answer is the identity.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(frame[i], i % 4 == 0 ? 1.0f : 0.0f) << i;
  EXPECT_EQ(Call<int>(35, 10.0, 10.0), 0);
  float ranges[3] = {-1.0f, -1.0f, -1.0f};
  Call<void>(14, ranges);
  for (float range : ranges) EXPECT_EQ(range, 0.0f);
}

TEST_F(EngineSlotTest, SegmentQueriesAnswerOutsideTheTerrain) {
  const double a[3] = {10.0, 20.0, 30.0};
  const double b[3] = {-5.0, 7.0, 9.0};
  // The 7 must turn into 0, and the point into the segment's second end b.
  terHitRecord hit = {7, 0, {1.0, 2.0, 3.0}};
  EXPECT_EQ(Call<int>(33, a, b, &hit), 0);
  EXPECT_EQ(hit.noContact, 0);
  EXPECT_EQ(hit.point[0], -5.0);
  EXPECT_EQ(hit.point[1], 7.0);
  EXPECT_EQ(hit.point[2], 9.0);
  EXPECT_EQ(Call<int>(34, a, b), 0);
}

TEST_F(EngineSlotTest, SizesAndBlocksAnswerFromTheMembers) {
  EXPECT_EQ(Call<float>(25), 0.0f);
  EXPECT_EQ(Call<float>(26), 0.0f);
  EXPECT_EQ(Call<int>(27), 0);
  EXPECT_EQ(Call<int>(28), 0);
  EXPECT_EQ(Call<double>(29), 0.0);
  EXPECT_EQ(Call<int>(30), 0);
  EXPECT_EQ(Call<int>(31), 0);
  EXPECT_EQ(Call<double>(32), 0.0);
  EXPECT_EQ(Call<uint16_t*>(46), nullptr);
  EXPECT_EQ(Call<terTileRecord*>(48), nullptr);
  EXPECT_EQ(Call<int>(49), 0);
}

TEST_F(EngineSlotTest, ReferenceConversionsTreatAZeroScaleAsOneAndStayInverse) {
  double reference[2] = {};
  Call<void>(37, 3.0, 4.0, reference);
  EXPECT_EQ(reference[0], 3.0);
  EXPECT_EQ(reference[1], 4.0);
  double x = 0.0, y = 0.0;
  Call<void>(38, reference[0], reference[1], &x, &y);
  EXPECT_EQ(x, 3.0);
  EXPECT_EQ(y, 4.0);
}

TEST_F(EngineSlotTest, DrawingAndNoOperationDoNothingWithoutATerrain) {
  // Drops what was recorded during set-up, so that only the four calls below can fill the list.
  host.graphics.ClearCalls();
  Call<void>(21, 5000.0f);
  Call<void>(22);
  Call<void>(23);
  Call<void>(24);
  EXPECT_TRUE(host.graphics.Calls().empty());
}

TEST_F(EngineSlotTest, FieldOperationsAnswerEmpty) {
  const terDate date = {2026, 1, 15};
  EXPECT_EQ(Call<const void*>(39, &date), nullptr);
  EXPECT_EQ(Call<int>(40, u"missing"), 0);
  Call<void>(41);
  Call<void>(44);
  EXPECT_EQ(Call<int>(43, 0.0f, 0.0f, 10.0f, 1.0f, 1.0f), 0);
  EXPECT_EQ(Call<int>(45, 0, 0, 10.0f, 0.0f, static_cast<const uint16_t*>(nullptr)), 0);
  EXPECT_EQ(Call<int>(47, 0, 0, 40.0f, static_cast<const terTileRecord*>(nullptr)), 0);
  Call<void>(41);
  EXPECT_EQ(Call<uint16_t*>(46), nullptr);
  EXPECT_EQ(Call<terTileRecord*>(48), nullptr);
}

TEST_F(EngineSlotTest, LoadingWithoutASelectedTheaterFailsWithOneErrorAndHoldsTheGraphicsService) {
  const terLoadSettings settings = {5000.0f, 1, 3, 1, 0, 0, 2, 0};
  const terDate date = {2026, 6, 21};
  terLogCapture::Clear();
  EXPECT_EQ(Call<int>(12, &settings, &date), 0);
  EXPECT_EQ(terLogCapture::Errors(), std::vector<std::u16string>{u"Unable to load terrain: no theater is selected!"});
  EXPECT_EQ(Call<float>(25), 0.0f);
  // The failed load keeps its hold on the graphics service; a host must still close through slot
  // 13 to release it.
  EXPECT_EQ(host.shell.HoldCount(u"GFX"), 1);
  // A second load holds it still once; one close gives it back, a second has nothing to give.
  EXPECT_EQ(Call<int>(12, &settings, &date), 0);
  EXPECT_EQ(host.shell.HoldCount(u"GFX"), 1);
  Call<void>(13);
  EXPECT_EQ(host.shell.HoldCount(u"GFX"), 0);
  Call<void>(13);
  EXPECT_EQ(host.shell.HoldCount(u"GFX"), 0);
}

}  // namespace
