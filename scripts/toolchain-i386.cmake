# The 32-bit x86 build (the width the product runs at) on a Debian multiarch
# machine: the multilib compiler in -m32 mode and the i386 libraries that
# scripts/setup installs.
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
