// Passing failures up: most evaluator steps either give a value or end the whole run
// with a message, and these two spell that out once.
#pragma once

#include <utility>

// Evaluates `expr` (a ScriptResult); a failure returns from the calling function,
// a value is moved into the new variable `var`.
#define FC_TRY(var, expr)                                                        \
    auto var##_result = (expr);                                                  \
    if (!var##_result) return std::unexpected(std::move(var##_result.error())); \
    auto var = std::move(*var##_result)

// Evaluates `expr` (a ScriptResult) for its failure only.
#define FC_CHECK(expr)                                                                            \
    do {                                                                                          \
        if (auto check_result_ = (expr); !check_result_)                                          \
            return std::unexpected(std::move(check_result_.error()));                             \
    } while (false)
