# Cross-build for the router's MIPS (little endian, Linux, glibc) with Debian's
# cross compiler and the :mipsel multiarch libraries; programs built here run
# under qemu-user. scripts/cross-mipsel.sh installs everything this expects.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)

set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)

# Target libraries whose host twins are at another Debian revision cannot be
# co-installed as :mipsel packages; their packages are unpacked into this
# private root instead (libxml2 and what it needs, libevent).
set(QX_MIPSEL_DEPS_ROOT "/opt/qxctrllte-mipsel-deps" CACHE PATH "Unpacked :mipsel packages that do not co-install")
set(QX_MIPSEL_DEPS_LIBDIRS "${QX_MIPSEL_DEPS_ROOT}/usr/lib/mipsel-linux-gnu:${QX_MIPSEL_DEPS_ROOT}/lib/mipsel-linux-gnu")

# The cross compiler's own libraries live under /usr/mipsel-linux-gnu, the
# multiarch packages under /usr/lib/mipsel-linux-gnu (reached through "/").
set(CMAKE_FIND_ROOT_PATH /usr/mipsel-linux-gnu / "${QX_MIPSEL_DEPS_ROOT}")
# Build tools (protoc-c) are the host's; libraries, headers and packages the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the target's .pc files. Those of the private root name
# /usr paths: the headers are the host's (the same files, Multi-Arch), the
# libraries are found again under the find roots.
set(ENV{PKG_CONFIG_LIBDIR}
    "/usr/lib/mipsel-linux-gnu/pkgconfig:/usr/share/pkgconfig:${QX_MIPSEL_DEPS_ROOT}/usr/lib/mipsel-linux-gnu/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The private root's libraries need each other (libxml2 -> ICU, lzma, zlib)
# when linking and at run time.
foreach(_qx_kind EXE SHARED MODULE)
  set(CMAKE_${_qx_kind}_LINKER_FLAGS_INIT "-Wl,-rpath-link,${QX_MIPSEL_DEPS_ROOT}/usr/lib/mipsel-linux-gnu -Wl,-rpath-link,${QX_MIPSEL_DEPS_ROOT}/lib/mipsel-linux-gnu")
endforeach()

# ctest and gtest_discover_tests run the test programs through the emulator.
# Its loader is the cross C library's (-L), so the C library and C++ runtime
# are taken from there too, ahead of the multiarch libc6:mipsel: a loader and
# a C library of different builds crash in thread creation.
set(QX_MIPSEL_RUN_LIBDIRS "/usr/mipsel-linux-gnu/lib:${QX_MIPSEL_DEPS_LIBDIRS}")
set(CMAKE_CROSSCOMPILING_EMULATOR "qemu-mipsel;-L;/usr/mipsel-linux-gnu;-E;LD_LIBRARY_PATH=${QX_MIPSEL_RUN_LIBDIRS}")
