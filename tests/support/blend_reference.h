// The blend results and row kernels written plainly from their formulas,
// shared by the kernel tests and the compositor's scene oracle.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt::test {

// T(s, d) of a blend mode, by formula.
int RefT(int mode, int s, int d);
// RefT from a table computed once.
int CachedT(int mode, int s, int d);
// A plain row at opacity a (0..256).
void RefPlain(int mode, uint8_t* dst, const uint8_t* src, int a, size_t bytes);
// A row blended by the layer's alpha at opacity a.
void RefAlpha(int mode, uint8_t* dst, const uint8_t* src, int a, size_t bytes);
// A row through a rule mask, weights from RuleRampTable.
void RefMask(int mode, bool withAlpha, uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t bytes);
// Fills RuleRampTable for progress p, softness k and opacity a.
void BuildRamp(int p, int k, int a);

}  // namespace vt::test
