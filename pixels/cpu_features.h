// What the processor offers, read once with CPUID. sse and sse2 choose the
// set of pixel operations, avx2 only how wide some of them and the blend
// kernels run (where the settings allow the SSE set); the system probes read
// mmx, sse and sse2.
#pragma once
#include <cstdint>

namespace vt {

struct CpuFeatures {
  uint8_t mmx;          // leaf 1 EDX bit 23
  uint8_t amd3dNow;     // leaf 0x80000001 EDX bit 31
  uint8_t amd3dNowExt;  // leaf 0x80000001 EDX bit 30
  uint8_t sse;          // leaf 1 EDX bit 25
  uint8_t sse2;         // leaf 1 EDX bit 26
  uint8_t sse3;         // leaf 1 ECX bit 0
  uint8_t ssse3;        // leaf 1 ECX bit 9
  uint8_t sse41;        // leaf 1 ECX bit 19
  uint8_t sse42;        // leaf 1 ECX bit 20
  uint8_t sse4a;        // leaf 0x80000001 ECX bit 6
  uint8_t xop;          // leaf 0x80000001 ECX bit 11
  uint8_t avx2;         // leaf 7 EBX bit 5, with the system saving the 256-bit registers
};

extern CpuFeatures g_cpuFeatures;

// Whether the CPUID instruction exists.
bool IsCpuidAvailable();
// Fills g_cpuFeatures; every flag stays 0 without CPUID.
void DetectCpuFeatures();
// Decodes the flags from the EDX/ECX words of leaf 1 and of the extended
// leaf 0x80000001 (split out so that tests can feed words); avx2 stays 0,
// since it also depends on the operating system.
CpuFeatures DecodeCpuFeatures(uint32_t leaf1Edx, uint32_t leaf1Ecx, uint32_t extEdx, uint32_t extEcx);

}  // namespace vt
