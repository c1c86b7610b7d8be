/*
 *  Zantorel's settings, written into duk_config.h at its override point.
 *
 *  The engine is built as C++ so that its errors unwind our natives' C++ frames.
 *  Every limit a script can reach lives with the heap that runs it: the functions
 *  declared here read the heap's user data (libs/js/src/duk/heap.cpp).
 */

/* Errors unwind as C++ exceptions. */
#define DUK_USE_CPP_EXCEPTIONS

/* The deadline of a run: checked by the executor's interrupt and, through the
 * patch, by natives that may run long within one instruction; true once the heap's
 * time is up.
 */
#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) zt_duk_time_is_up((udata))
duk_bool_t zt_duk_time_is_up(void *udata);
/* The executor looks at the clock every 16,384 instructions (the engine's own
 * interval is 262,144, far too long once an instruction runs a costly native).
 */
#define DUK_HTHREAD_INTCTR_DEFAULT (16L * 1024L)

/* One budget of loop iterations for all loops of a run; true once it is spent. */
#define DUK_USE_LOOP_ITERATION_CHECK(udata) zt_duk_take_loop_iteration((udata))
#define DUK_USE_LOOP_ITERATION_MESSAGE "the script looped too many times"
duk_bool_t zt_duk_take_loop_iteration(void *udata);

/* The call depth of each heap. */
#define DUK_USE_CALLSTACK_LIMIT_OF(udata) zt_duk_callstack_limit((udata))
duk_size_t zt_duk_callstack_limit(void *udata);

/* No tail calls: the engine would run a call in tail position in its caller's
 * activation, so a function that recurses through its returns would neither go
 * deeper (the call depth never grows) nor loop (no loop budget is spent), and would
 * run on until the deadline. Every call takes its level.
 */
#undef DUK_USE_TAILCALL

/* One regular expression match may take at most ten million steps. */
#define DUK_RE_EXECUTE_STEPS_LIMIT 10000000L

/* A fatal error marks its heap as unusable and unwinds to the thread's boundary;
 * duk_fatal_exception passes through every protected call of the engine.
 */
#define DUK_USE_FATAL_HANDLER(udata, msg) \
	do { \
		zt_duk_mark_fatal((udata), (msg)); \
		throw duk_fatal_exception((msg)); \
	} while (0)
void zt_duk_mark_fatal(void *udata, const char *msg);

/* Compilations of eval code kept for reuse (duk_reuse.h): the eval of the text the host
 * marked keeps what it compiled, and a later eval of the same text with the same flags
 * makes its closure of that instead of compiling again (the patch's
 * DUK_USE_KEPT_EVAL_COMPILATIONS). Both hooks live in duk_reuse.cpp.
 */
#define DUK_USE_KEPT_EVAL_COMPILATIONS
#define DUK_USE_PUSH_KEPT_EVAL_COMPILATION(thr, source, flags) zt_duk_push_kept_eval_compilation((thr), (source), (flags))
#define DUK_USE_KEEP_EVAL_COMPILATION(thr, source, flags) zt_duk_keep_eval_compilation((thr), (source), (flags))
struct duk_hthread;
struct duk_hstring;
duk_bool_t zt_duk_push_kept_eval_compilation(struct duk_hthread *thr, struct duk_hstring *source, duk_small_uint_t flags);
void zt_duk_keep_eval_compilation(struct duk_hthread *thr, struct duk_hstring *source, duk_small_uint_t flags);

/* Strings are hashed whole (MurmurHash2; the patch's DUK_USE_STRHASH_WHOLE): the
 * engine's hashes sample long strings, the default one every 32nd byte, so a script's
 * strings that differ only between the samples would all fall into one chain of the
 * string table, and keeping many of them would take time quadratic in their number.
 */
#define DUK_USE_STRHASH_DENSE
#define DUK_USE_STRHASH_WHOLE

/* The standard behaviour where the engine would differ from other engines. */
#undef DUK_USE_NONSTD_STRING_FROMCHARCODE_32BIT
#undef DUK_USE_NONSTD_JSON_ESC_U2028_U2029
