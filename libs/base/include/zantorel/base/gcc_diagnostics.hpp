// Where GCC's -Wmaybe-uninitialized is wrong: with optimisation it follows a moved
// std::variant or std::function into its storage and reports members of an alternative
// that the move never reads; at -O3 it also reports the value of a std::optional made by a
// conditional as read unset where it is read only once set. The code between these two
// marks is named at each use with the reason; other compilers are not affected.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define ZT_GCC_MAYBE_UNINITIALIZED_OFF \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define ZT_GCC_MAYBE_UNINITIALIZED_ON _Pragma("GCC diagnostic pop")
#else
#define ZT_GCC_MAYBE_UNINITIALIZED_OFF
#define ZT_GCC_MAYBE_UNINITIALIZED_ON
#endif
