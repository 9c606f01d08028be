#pragma once
// Kernels over many 16-bit samples can have a second version in wide vectors (AVX2, 16 samples
// at once) for the x86 processors that have them, chosen when the module runs: the plain version
// calls the wide one when terHasWideVectors(). Both compute the same integers.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TER_WIDE_VECTORS 1
// Tests clear it to run the plain versions on a processor with wide vectors.
inline bool terWideVectorsAllowed = true;
inline bool terHasWideVectors() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide && terWideVectorsAllowed;
}
#else
#define TER_WIDE_VECTORS 0
#endif
