# The router's 64-bit MIPS, little endian (n64 ABI).
set(QX_MIPS_ARCH mips64el)
set(QX_MIPS_TRIPLE mips64el-linux-gnuabi64)
set(QX_MIPS_QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mips-common.cmake)
