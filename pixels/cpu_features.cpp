/*
 * Reads the processor's CPUID leaves into g_cpuFeatures and decodes the feature bits from their
 * EDX and ECX words; avx2 comes from a separate platform check.
 */
#include "pixels/cpu_features.h"

#include "platform/core/cpu.h"

namespace vt {

CpuFeatures g_cpuFeatures{};

bool IsCpuidAvailable() { return plat::CpuidAvailable(); }

static uint8_t Bit(uint32_t word, int bit) { return static_cast<uint8_t>((word >> bit) & 1u); }

CpuFeatures DecodeCpuFeatures(uint32_t leaf1Edx, uint32_t leaf1Ecx, uint32_t extEdx, uint32_t extEcx) {
  CpuFeatures f{};
  f.mmx = Bit(leaf1Edx, 23);
  f.amd3dNow = Bit(extEdx, 31);
  f.amd3dNowExt = Bit(extEdx, 30);
  f.sse = Bit(leaf1Edx, 25);
  f.sse2 = Bit(leaf1Edx, 26);
  f.sse3 = Bit(leaf1Ecx, 0);
  f.ssse3 = Bit(leaf1Ecx, 9);
  f.sse41 = Bit(leaf1Ecx, 19);
  f.sse42 = Bit(leaf1Ecx, 20);
  f.sse4a = Bit(extEcx, 6);
  f.xop = Bit(extEcx, 11);
  return f;
}

void DetectCpuFeatures() {
  // Cleared first, so without CPUID, or without a leaf, those flags stay 0.
  g_cpuFeatures = CpuFeatures{};
  if (!IsCpuidAvailable()) return;
  uint32_t regs[4];
  uint32_t leaf1Edx = 0, leaf1Ecx = 0, extEdx = 0, extEcx = 0;
  plat::ReadCpuid(0, regs);
  // EAX of leaf 0 is the highest standard leaf, so leaf 1 is read only when it exists; 0x80000000
  // below does the same for the extended leaves.
  if (regs[0] > 0) {
    plat::ReadCpuid(1, regs);
    leaf1Ecx = regs[2];
    leaf1Edx = regs[3];
  }
  plat::ReadCpuid(0x80000000u, regs);
  if (regs[0] > 0x80000000u) {
    plat::ReadCpuid(0x80000001u, regs);
    extEcx = regs[2];
    extEdx = regs[3];
  }
  g_cpuFeatures = DecodeCpuFeatures(leaf1Edx, leaf1Ecx, extEdx, extEcx);
  g_cpuFeatures.avx2 = plat::CpuHasAvx2() ? 1 : 0;
}

}  // namespace vt
