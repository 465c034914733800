# Shorter builds: ccache when installed, lld when the compiler can use it.

# Precompiled headers are only cached with these sloppiness settings (the time and
# defines a .gch records cannot be checked by ccache).
find_program(TESKAR_CCACHE ccache)
if(TESKAR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(TESKAR_CCACHE_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${TESKAR_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${TESKAR_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TESKAR_CCACHE_LAUNCHER})
endif()

# The test program with its debug information links several times faster with lld.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TESKAR_HAVE_LLD)
if(TESKAR_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
