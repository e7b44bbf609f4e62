// In a build whose compiler cannot make the row decoder's SSE2 kernels, in
// place of bmprows_sse2.cpp: there are none, and the set below is used.
#include "bmp/bmprows_kernels.h"

namespace nuvrel::bmp {

RowDecoder::DecodeFn Sse2RowKernel(const RowTables&) {
  return nullptr;
}

}  // namespace nuvrel::bmp
