/*
 *  Zantorel's additions to the engine for heaps that serve many runs, one after the
 *  other: a run gets a thread of its own whose global object and global environment
 *  are fresh copies of the heap's, over the heap's one set of built-in objects. The
 *  built-ins are recorded and watched when the heap is new: the engine marks the heap
 *  when anything changes one of them, so that a heap whose built-ins a script changed is
 *  never used again.
 *
 *  Compiled with the engine (duk_reuse.cpp includes duktape.c); only libs/js/src/duk
 *  includes this header.
 */
#pragma once

#include "duktape.h"

/* What the built-in objects of a heap held when it was recorded. */
struct zt_duk_builtins_record;

/* Records every object reachable from the built-ins of ctx's thread (its prototypes,
 * property values, getters and setters), with each one's flags, prototype and
 * properties. Null when memory runs out. Freed with zt_duk_free_builtins_record.
 */
zt_duk_builtins_record *zt_duk_record_builtins(duk_context *ctx);
void zt_duk_free_builtins_record(zt_duk_builtins_record *record);

/* Adds the object at `index` and every object it leads to that the record lacks, as they
 * are now, and watches them too. 0 when memory runs out (the record
 * may then hold some of them). A value that is no object adds nothing.
 */
duk_bool_t zt_duk_record_more(duk_context *ctx, zt_duk_builtins_record *record, duk_idx_t index);

/* True when no recorded object changed since the record was taken: no change of its
 * properties, their attributes or values, its array part or length, its prototype or
 * flags marked the heap. One load: the engine marks the heap as it changes a recorded
 * object (a write that leaves the object as it was marks it too).
 */
duk_bool_t zt_duk_builtins_unchanged(duk_context *ctx, const zt_duk_builtins_record *record);

/* True when every recorded object still has the flags, prototype and properties it had,
 * compared one by one with the record: what zt_duk_builtins_unchanged answers without
 * looking, so whenever this is false that is false too. For checks of the mark.
 */
duk_bool_t zt_duk_builtins_as_recorded(duk_context *ctx, const zt_duk_builtins_record *record);

/* Pushes a new thread onto ctx's stack that shares ctx's built-ins except the global
 * object and the global environment: the global object is a new object with the
 * prototype, flags and properties of ctx's (a property that held ctx's global object
 * holds the new one), and the environment a new one over it. Throws like any push
 * when memory runs out. Returns the thread's index.
 */
duk_idx_t zt_duk_push_thread_with_fresh_global(duk_context *ctx);

/* With [... key value] on the stack: when the object at `object` is an ordinary
 * extensible object (no array, arguments, string, buffer or proxy behaviour) that has
 * no own property of that key, and the key is a string that is no array index, defines
 * it as a data property with the attributes (DUK_DEFPROP_WRITABLE, _ENUMERABLE,
 * _CONFIGURABLE), pops key and value and returns 1: what duk_def_prop does for a new
 * property, without its general algorithm. Otherwise leaves the stack as it is and
 * returns 0.
 */
duk_bool_t zt_duk_define_new_data_property(duk_context *ctx, duk_idx_t object, duk_small_uint_t attributes);

/* With [... source filename] on the stack (two strings): compiles the source as a
 * program, as duk_compile does with no flags, and leaves its function template in their
 * place, which closures can be made of any number of times, on any thread of the heap.
 * Errors, syntax errors included, are raised.
 */
void zt_duk_compile_program_template(duk_context *ctx);

/* Pushes a closure of the template at `index` over the global environment of ctx's
 * thread: the function duk_compile would have pushed on that thread.
 */
void zt_duk_push_closure_of_template(duk_context *ctx, duk_idx_t index);

/* With [... name] on the stack (a string): replaces it by a new native function, as
 * duk_push_c_function makes it, with the own properties `length` (the given number) and
 * `name`, in that order, both configurable only, as the language gives functions.
 */
void zt_duk_push_named_c_function(duk_context *ctx, duk_c_function func, duk_idx_t nargs, duk_int_t length);

/* Pushes a new object with the flags, prototype and properties (their attributes and
 * values, accessors included) of the plain object at `index`, which has no array part;
 * a property that held that object holds the new one. Throws a TypeError for any other
 * value. Returns the new object's index.
 */
duk_idx_t zt_duk_push_copy_of_object(duk_context *ctx, duk_idx_t index);

/* Marks the string at `index` as the text whose eval compilations the heap keeps: an eval
 * of exactly that text keeps the function template it compiled (one for each set of
 * compile flags), and any later eval of the same text with the same flags, on any thread
 * of the heap, makes its closure of the kept template instead of compiling again. The
 * templates live in the heap's stash, where no script reaches them; the heap keeps at most
 * 64 of them, of texts up to 8 KiB. One text is marked at a time; the mark replaces the
 * last one. Throws like any push when memory runs out.
 */
void zt_duk_keep_eval_compilations_of(duk_context *ctx, duk_idx_t index);

/* With the run thread made by zt_duk_push_thread_with_fresh_global at `index`: sets every
 * value of its global object's own properties that the heap allocated (objects, strings,
 * buffers) to undefined, so that the objects a run left in its globals, which the global
 * object's reference to itself would keep alive until the next collection, are freed as
 * the thread is. For the end of a run only: nothing may run on the thread afterwards.
 */
void zt_duk_release_global_of_thread(duk_context *ctx, duk_idx_t index);
