# Cross-build for one of the router's little-endian MIPS targets (Linux,
# glibc) with Debian's cross compiler and the target's multiarch libraries;
# programs built here run under qemu-user. The target's toolchain file sets
# QX_MIPS_ARCH (Debian's architecture), QX_MIPS_TRIPLE and QX_MIPS_QEMU, then
# includes this; scripts/cross-mips.sh installs everything it expects.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QX_MIPS_ARCH})
set(CMAKE_LIBRARY_ARCHITECTURE ${QX_MIPS_TRIPLE})

set(CMAKE_C_COMPILER ${QX_MIPS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QX_MIPS_TRIPLE}-g++)

# Target libraries whose host twins are at another Debian revision cannot be
# co-installed as multiarch packages; their packages are unpacked into this
# private root instead (libxml2 and what it needs, libevent, libssh).
set(QX_MIPS_DEPS_ROOT "/opt/qxctrllte-${QX_MIPS_ARCH}-deps" CACHE PATH "Unpacked target packages that do not co-install")
set(QX_MIPS_DEPS_LIBDIRS "${QX_MIPS_DEPS_ROOT}/usr/lib/${QX_MIPS_TRIPLE}:${QX_MIPS_DEPS_ROOT}/lib/${QX_MIPS_TRIPLE}")

# The cross compiler's own libraries live under /usr/TRIPLE, the multiarch
# packages under /usr/lib/TRIPLE (reached through "/").
set(CMAKE_FIND_ROOT_PATH /usr/${QX_MIPS_TRIPLE} / "${QX_MIPS_DEPS_ROOT}")
# Build tools (protoc-c) are the host's; libraries, headers and packages the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the target's .pc files. Those of the private root name
# /usr paths: the headers are the host's (the same files, Multi-Arch), the
# libraries are found again under the find roots.
set(ENV{PKG_CONFIG_LIBDIR}
    "/usr/lib/${QX_MIPS_TRIPLE}/pkgconfig:/usr/share/pkgconfig:${QX_MIPS_DEPS_ROOT}/usr/lib/${QX_MIPS_TRIPLE}/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The private root's libraries need each other (libxml2 -> ICU, lzma, zlib)
# when linking and at run time.
foreach(_qx_kind EXE SHARED MODULE)
  set(CMAKE_${_qx_kind}_LINKER_FLAGS_INIT "-Wl,-rpath-link,${QX_MIPS_DEPS_ROOT}/usr/lib/${QX_MIPS_TRIPLE} -Wl,-rpath-link,${QX_MIPS_DEPS_ROOT}/lib/${QX_MIPS_TRIPLE}")
endforeach()

# ctest and gtest_discover_tests run the test programs through the emulator.
# Its loader is the cross C library's (-L), so the C library and C++ runtime
# are taken from there too, ahead of the multiarch libc6: a loader and a C
# library of different builds crash in thread creation.
set(QX_MIPS_RUN_LIBDIRS "/usr/${QX_MIPS_TRIPLE}/lib:${QX_MIPS_DEPS_LIBDIRS}")
set(CMAKE_CROSSCOMPILING_EMULATOR "${QX_MIPS_QEMU};-L;/usr/${QX_MIPS_TRIPLE};-E;LD_LIBRARY_PATH=${QX_MIPS_RUN_LIBDIRS}")
