// <regex> for our sources: include this instead. GCC 12, optimising, says the
// std::function in each state of the regex automaton may be read before it is set
// when the state is moved into the automaton (std::__detail::_NFA's _M_insert_*
// steps); the state it moves from is fully built, so it is silenced for the
// library's header alone.
#pragma once

#include "zantorel/base/gcc_diagnostics.hpp"

ZT_GCC_MAYBE_UNINITIALIZED_OFF
#include <regex>
ZT_GCC_MAYBE_UNINITIALIZED_ON
