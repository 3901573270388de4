#include "platform/core/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define PLAT_HAVE_CPUID 1
#endif

namespace plat {

bool CpuidAvailable() {
#if defined(PLAT_HAVE_CPUID)
  // The compiler's probe flips the ID bit on 32-bit builds; on x86-64 it is
  // always there.
  unsigned int a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(0, &a, &b, &c, &d) != 0;
#else
  return false;
#endif
}

bool ReadCpuid(uint32_t leaf, uint32_t regs[4]) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if defined(PLAT_HAVE_CPUID)
  if (!CpuidAvailable()) return false;
  unsigned int a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, 0, a, b, c, d);
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
  return true;
#else
  (void)leaf;
  return false;
#endif
}

bool CpuHasAvx2() {
#if defined(PLAT_HAVE_CPUID)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

}  // namespace plat
