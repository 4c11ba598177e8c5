# The router's 32-bit MIPS, little endian (o32 ABI).
set(QX_MIPS_ARCH mipsel)
set(QX_MIPS_TRIPLE mipsel-linux-gnu)
set(QX_MIPS_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mips-common.cmake)
