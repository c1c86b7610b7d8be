# zt_runtime_libraries_first(TARGET)
# Puts the allocator, the C++ runtime and the C library at the head of TARGET's list of
# needed libraries. The loader looks every symbol up along the program's libraries in
# that order, at start and again for each library loaded later (the GL driver and its
# compiler), and most of those lookups end in these: at the end of the list, they were
# tried after a dozen other libraries each time. No symbol changes its owner, since these
# define nothing the libraries listed before them define. The C and maths libraries are
# named by their files, as their linker scripts would put them back at the end. Builds
# with sanitizers are left as they are: the sanitizer's runtime must come first.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:--push-state,--no-as-needed,-l:libm.so.6,-l:libc.so.6,--pop-state" ZT_GLIBC_SONAMES)

function(zt_runtime_libraries_first target)
  if(NOT ZT_GLIBC_SONAMES OR ZT_SANITIZE OR ZT_TSAN OR ZT_FUZZ)
    return()
  endif()
  set(allocator "")
  if(TARGET mimalloc)
    set(allocator "$<TARGET_LINKER_FILE:mimalloc> ")
  endif()
  target_link_options(${target} PRIVATE
                      "SHELL:-Wl,--push-state,--no-as-needed ${allocator}-lstdc++ -l:libm.so.6 -lgcc_s -l:libc.so.6 -Wl,--pop-state")
endfunction()
