// Processor identification: the CPUID instruction and the run-time check for
// the wider vector instructions the pixel kernels may use. On processors
// without CPUID (or other architectures) every query reports nothing.
#pragma once
#include <cstdint>

namespace plat {

// Whether the CPUID instruction exists (the ID bit of the flags register can
// be flipped; always so on x86-64).
bool CpuidAvailable();
// Reads CPUID leaf `leaf` (sub-leaf 0) into regs as EAX, EBX, ECX, EDX.
// Returns false, with regs all 0, when there is no CPUID.
bool ReadCpuid(uint32_t leaf, uint32_t regs[4]);
// Whether the processor and the operating system both allow AVX2.
bool CpuHasAvx2();

}  // namespace plat
