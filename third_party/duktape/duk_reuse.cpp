/*
 *  The engine itself (duktape.c, prepared by CMakeLists.txt) and Zantorel's additions
 *  for heaps that serve many runs (duk_reuse.h), which need the engine's internals.
 */
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "duktape.c"

#include "duk_reuse.h"

namespace {

/* Bits of an object's flags that the garbage collector flips as it works, and the mark of
 * a watched object.
 */
constexpr duk_uint32_t zt_collector_flags = DUK_HEAPHDR_FLAG_REACHABLE | DUK_HEAPHDR_FLAG_TEMPROOT |
                                            DUK_HEAPHDR_FLAG_FINALIZABLE | DUK_HEAPHDR_FLAG_FINALIZED |
                                            DUK_HEAPHDR_FLAG_WATCHED;

/* The flags a new object may be given: those above the heap's own bits. */
constexpr duk_uint32_t zt_object_flags_mask = ~((1UL << DUK_HEAPHDR_FLAGS_USER_START) - 1UL);

duk_uint32_t zt_flags_of(duk_hobject *h) { return DUK_HEAPHDR_GET_FLAGS_RAW(&h->hdr) & ~zt_collector_flags; }

}  // namespace

struct zt_duk_object_state {
	duk_hobject *object = nullptr;
	duk_uint32_t flags = 0;
	duk_hobject *prototype = nullptr;
	duk_uint32_t entry_count = 0;
	duk_uint32_t array_size = 0;
	duk_uint32_t array_length = 0;     /* Array objects: .length */
	duk_bool_t length_fixed = 0;       /* Array objects: .length not writable */
	duk_hobject *target = nullptr;     /* object environments */
	duk_bool_t has_this = 0;           /* object environments */
	duk_c_function function = nullptr; /* native functions */
	duk_int16_t nargs = 0;             /* native functions */
	duk_int16_t magic = 0;             /* native functions */
	std::size_t first_entry = 0;
	std::size_t first_item = 0;
};

struct zt_duk_entry_state {
	duk_hstring *key;
	duk_uint8_t flags;
	duk_propvalue value;
};

struct zt_duk_builtins_record {
	std::vector<zt_duk_object_state> objects;
	std::vector<zt_duk_entry_state> entries;
	std::vector<duk_tval> items;
	std::unordered_set<duk_hobject *> seen;
};

namespace {

zt_duk_object_state zt_state_of(duk_heap *heap, duk_hobject *h) {
	zt_duk_object_state s;
	s.object = h;
	s.flags = zt_flags_of(h);
	s.prototype = DUK_HOBJECT_GET_PROTOTYPE(heap, h);
	s.entry_count = DUK_HOBJECT_GET_ENEXT(h);
	s.array_size = DUK_HOBJECT_GET_ASIZE(h);
	if (DUK_HOBJECT_IS_ARRAY(h)) {
		s.array_length = ((duk_harray *) h)->length;
		s.length_fixed = ((duk_harray *) h)->length_nonwritable;
	}
	if (DUK_HOBJECT_IS_OBJENV(h)) {
		s.target = ((duk_hobjenv *) h)->target;
		s.has_this = ((duk_hobjenv *) h)->has_this;
	}
	if (DUK_HOBJECT_IS_NATFUNC(h)) {
		s.function = ((duk_hnatfunc *) h)->func;
		s.nargs = ((duk_hnatfunc *) h)->nargs;
		s.magic = ((duk_hnatfunc *) h)->magic;
	}
	return s;
}

bool zt_same_state(const zt_duk_object_state &a, const zt_duk_object_state &b) {
	return a.flags == b.flags && a.prototype == b.prototype && a.entry_count == b.entry_count &&
	       a.array_size == b.array_size && a.array_length == b.array_length && a.length_fixed == b.length_fixed &&
	       a.target == b.target && a.has_this == b.has_this && a.function == b.function && a.nargs == b.nargs &&
	       a.magic == b.magic;
}

}  // namespace

namespace {

/* Records `roots` and every object they lead to that the record does not hold yet, and
 * watches each: from then on any change of its properties, their attributes, its array
 * part, length, prototype or extensibility marks the heap. An object is recorded before
 * the objects it leads to, so that comparing in this order looks at a holder before
 * anything only it kept alive.
 */
void zt_record_reachable(duk_heap *heap, zt_duk_builtins_record &record, std::vector<duk_hobject *> roots) {
	std::vector<duk_hobject *> pending;
	const auto reach = [&](duk_hobject *h) {
		if (h && record.seen.insert(h).second) pending.push_back(h);
	};
	for (duk_hobject *h : roots) reach(h);
	while (!pending.empty()) {
		duk_hobject *h = pending.back();
		pending.pop_back();
		zt_duk_object_state s = zt_state_of(heap, h);
		DUK_HEAPHDR_SET_FLAG_BITS(&h->hdr, DUK_HEAPHDR_FLAG_WATCHED);
		reach(s.prototype);
		reach(s.target);
		s.first_entry = record.entries.size();
		for (duk_uint32_t i = 0; i < s.entry_count; i++) {
			zt_duk_entry_state e;
			e.key = DUK_HOBJECT_E_GET_KEY(heap, h, i);
			e.flags = DUK_HOBJECT_E_GET_FLAGS(heap, h, i);
			std::memcpy(&e.value, DUK_HOBJECT_E_GET_VALUE_PTR(heap, h, i), sizeof e.value);
			if (e.key && (e.flags & DUK_PROPDESC_FLAG_ACCESSOR)) {
				reach(e.value.a.get);
				reach(e.value.a.set);
			} else if (e.key && DUK_TVAL_IS_OBJECT(&e.value.v)) {
				reach(DUK_TVAL_GET_OBJECT(&e.value.v));
			}
			record.entries.push_back(e);
		}
		s.first_item = record.items.size();
		for (duk_uint32_t i = 0; i < s.array_size; i++) {
			duk_tval tv;
			std::memcpy(&tv, DUK_HOBJECT_A_GET_VALUE_PTR(heap, h, i), sizeof tv);
			if (DUK_TVAL_IS_OBJECT(&tv)) reach(DUK_TVAL_GET_OBJECT(&tv));
			record.items.push_back(tv);
		}
		record.objects.push_back(s);
	}
}

}  // namespace

zt_duk_builtins_record *zt_duk_record_builtins(duk_context *ctx) {
	duk_hthread *thr = (duk_hthread *) ctx;
	try {
		auto record = std::make_unique<zt_duk_builtins_record>();
		zt_record_reachable(thr->heap, *record, std::vector<duk_hobject *>(thr->builtins, thr->builtins + DUK_NUM_BUILTINS));
		thr->heap->watched_changed = 0;
		return record.release();
	} catch (const std::bad_alloc &) {
		return nullptr;
	}
}

duk_bool_t zt_duk_record_more(duk_context *ctx, zt_duk_builtins_record *record, duk_idx_t index) {
	duk_hthread *thr = (duk_hthread *) ctx;
	duk_hobject *h = duk_get_hobject(thr, index);
	if (!h) return 1;
	try {
		zt_record_reachable(thr->heap, *record, {h});
		return 1;
	} catch (const std::bad_alloc &) {
		return 0;
	}
}

void zt_duk_free_builtins_record(zt_duk_builtins_record *record) { delete record; }

duk_bool_t zt_duk_builtins_unchanged(duk_context *ctx, const zt_duk_builtins_record *record) {
	(void) record;
	return !((duk_hthread *) ctx)->heap->watched_changed;
}

duk_bool_t zt_duk_builtins_as_recorded(duk_context *ctx, const zt_duk_builtins_record *record) {
	duk_heap *heap = ((duk_hthread *) ctx)->heap;
	for (const zt_duk_object_state &s : record->objects) {
		duk_hobject *h = s.object;
		if (!zt_same_state(s, zt_state_of(heap, h))) return 0;
		for (duk_uint32_t i = 0; i < s.entry_count; i++) {
			const zt_duk_entry_state &e = record->entries[s.first_entry + i];
			if (DUK_HOBJECT_E_GET_KEY(heap, h, i) != e.key || DUK_HOBJECT_E_GET_FLAGS(heap, h, i) != e.flags ||
			    std::memcmp(DUK_HOBJECT_E_GET_VALUE_PTR(heap, h, i), &e.value, sizeof e.value) != 0)
				return 0;
		}
		for (duk_uint32_t i = 0; i < s.array_size; i++)
			if (std::memcmp(DUK_HOBJECT_A_GET_VALUE_PTR(heap, h, i), &record->items[s.first_item + i], sizeof(duk_tval)) != 0)
				return 0;
	}
	return 1;
}

namespace {

/* A new object on thr's stack with the flags, prototype and properties of `from`; a
 * property value that is `from` itself becomes the new object.
 */
duk_hobject *zt_push_copy(duk_hthread *thr, duk_hobject *from) {
	duk_heap *heap = thr->heap;
	duk_hobject *to = duk_push_object_helper(thr, DUK_HEAPHDR_GET_FLAGS_RAW(&from->hdr) & zt_object_flags_mask, -1);
	DUK_HOBJECT_SET_PROTOTYPE_INIT_INCREF(thr, to, DUK_HOBJECT_GET_PROTOTYPE(heap, from));
	duk_hobject_realloc_props(thr, to, DUK_HOBJECT_GET_ENEXT(from), 0, duk__get_default_h_size(DUK_HOBJECT_GET_ENEXT(from)), 0);
	for (duk_uint_fast32_t i = 0; i < DUK_HOBJECT_GET_ENEXT(from); i++) {
		duk_hstring *key = DUK_HOBJECT_E_GET_KEY(heap, from, i);
		if (!key) continue;
		const duk_small_uint_t flags = DUK_HOBJECT_E_GET_FLAGS(heap, from, i);
		const duk_int_t at = duk__hobject_alloc_entry_checked(thr, to, key);
		DUK_HOBJECT_E_SET_FLAGS(heap, to, at, flags);
		if (flags & DUK_PROPDESC_FLAG_ACCESSOR) {
			duk_hobject *get = DUK_HOBJECT_E_GET_VALUE_GETTER(heap, from, i);
			duk_hobject *set = DUK_HOBJECT_E_GET_VALUE_SETTER(heap, from, i);
			DUK_HOBJECT_E_SET_VALUE_GETTER(heap, to, at, get);
			DUK_HOBJECT_E_SET_VALUE_SETTER(heap, to, at, set);
			DUK_HOBJECT_INCREF_ALLOWNULL(thr, get);
			DUK_HOBJECT_INCREF_ALLOWNULL(thr, set);
			continue;
		}
		duk_tval *value = DUK_HOBJECT_E_GET_VALUE_TVAL_PTR_W(heap, to, at);
		const duk_tval *source = DUK_HOBJECT_E_GET_VALUE_TVAL_PTR(heap, from, i);
		if (DUK_TVAL_IS_OBJECT(source) && DUK_TVAL_GET_OBJECT(source) == from) {
			DUK_TVAL_SET_OBJECT(value, to);
		} else {
			DUK_TVAL_SET_TVAL(value, source);
		}
		DUK_TVAL_INCREF(thr, value);
	}
	return to;
}

void zt_replace_builtin(duk_hthread *thr, duk_hthread *run, duk_small_uint_t index, duk_hobject *h) {
	duk_hobject *old = run->builtins[index];
	run->builtins[index] = h;
	DUK_HOBJECT_INCREF(thr, h);
	DUK_HOBJECT_DECREF_NORZ_ALLOWNULL(thr, old);
}

}  // namespace

duk_idx_t zt_duk_push_thread_with_fresh_global(duk_context *ctx) {
	duk_hthread *thr = (duk_hthread *) ctx;
	duk_hobject *global_from = thr->builtins[DUK_BIDX_GLOBAL];
	duk_hobjenv *env_from = (duk_hobjenv *) thr->builtins[DUK_BIDX_GLOBAL_ENV];
	const duk_idx_t index = duk_push_thread_raw(thr, 0);
	duk_hthread *run = (duk_hthread *) duk_known_hobject(thr, index);

	duk_hobject *global = zt_push_copy(thr, global_from);
	duk_hobjenv *env = duk_hobjenv_alloc(thr, DUK_HEAPHDR_GET_FLAGS_RAW(&env_from->obj.hdr) & zt_object_flags_mask);
	duk_push_hobject(thr, (duk_hobject *) env);
	DUK_HOBJECT_SET_PROTOTYPE_INIT_INCREF(thr, (duk_hobject *) env, DUK_HOBJECT_GET_PROTOTYPE(thr->heap, (duk_hobject *) env_from));
	env->target = global;
	DUK_HOBJECT_INCREF(thr, global);
	env->has_this = env_from->has_this;

	zt_replace_builtin(thr, run, DUK_BIDX_GLOBAL, global);
	zt_replace_builtin(thr, run, DUK_BIDX_GLOBAL_ENV, (duk_hobject *) env);
	duk_pop_2(thr);
	return index;
}

duk_bool_t zt_duk_define_new_data_property(duk_context *ctx, duk_idx_t object, duk_small_uint_t attributes) {
	duk_hthread *thr = (duk_hthread *) ctx;
	duk_hobject *obj = duk_get_hobject(thr, object);
	duk_tval *key_value = duk_get_tval(thr, -2);
	if (!obj || !key_value || !DUK_TVAL_IS_STRING(key_value) || !duk_get_tval(thr, -1)) return 0;
	duk_hstring *key = DUK_TVAL_GET_STRING(key_value);
	if (DUK_HSTRING_HAS_ARRIDX(key) || !DUK_HOBJECT_HAS_EXTENSIBLE(obj) || DUK_HOBJECT_HAS_EXOTIC_BEHAVIOR(obj) ||
	    DUK_HOBJECT_HAS_VIRTUAL_PROPERTIES(obj))
		return 0;
	duk_propdesc desc;
	if (duk__get_own_propdesc_raw(thr, obj, key, DUK_HSTRING_GET_ARRIDX_SLOW(key), &desc, 0)) return 0;
	/* Objects that get many properties this way (a run's global object, its host
	 * objects) grow by doubling, not by the engine's small steps.
	 */
	const duk_uint32_t entries = DUK_HOBJECT_GET_ESIZE(obj);
	if (DUK_HOBJECT_GET_ENEXT(obj) >= entries) {
		const duk_uint32_t grown = entries < 4 ? 8 : 2 * entries;
		duk_hobject_realloc_props(thr, obj, grown, DUK_HOBJECT_GET_ASIZE(obj), duk__get_default_h_size(grown), 0);
	}
	duk_hobject_define_property_internal(thr, obj, key, attributes & DUK_PROPDESC_FLAGS_WEC);
	duk_pop(thr);
	return 1;
}

void zt_duk_compile_program_template(duk_context *ctx) {
	duk_hthread *thr = (duk_hthread *) ctx;
	duk_hstring *source = duk_require_hstring(thr, -2);
	(void) duk_require_hstring(thr, -1);
	/* [ ... source filename ] -> [ ... source template ] */
	duk_js_compile(thr, DUK_HSTRING_GET_DATA(source), DUK_HSTRING_GET_BYTELEN(source), 0);
	duk_remove_m2(thr);
}

void zt_duk_push_closure_of_template(duk_context *ctx, duk_idx_t index) {
	duk_hthread *thr = (duk_hthread *) ctx;
	duk_hobject *h = duk_require_hobject(thr, index);
	if (!DUK_HOBJECT_IS_COMPFUNC(h)) {
		DUK_ERROR_TYPE(thr, "not a compiled program");
		DUK_WO_NORETURN(return;);
	}
	duk_js_push_closure(thr,
	                    (duk_hcompfunc *) h,
	                    thr->builtins[DUK_BIDX_GLOBAL_ENV],
	                    thr->builtins[DUK_BIDX_GLOBAL_ENV],
	                    1 /*add_auto_proto*/);
}

void zt_duk_push_named_c_function(duk_context *ctx, duk_c_function func, duk_idx_t nargs, duk_int_t length) {
	duk_hthread *thr = (duk_hthread *) ctx;
	duk_heap *heap = thr->heap;
	duk_hstring *name = duk_require_hstring(thr, -1);
	(void) duk_push_c_function(thr, func, nargs);
	duk_hobject *f = duk_known_hobject(thr, -1);
	/* [ ... name function ]: a table of exactly the two properties, without a hash part. */
	duk_hobject_realloc_props(thr, f, 2, 0, 0, 0);
	const duk_int_t at_length = duk__hobject_alloc_entry_checked(thr, f, DUK_HTHREAD_STRING_LENGTH(thr));
	DUK_HOBJECT_E_SET_FLAGS(heap, f, at_length, DUK_PROPDESC_FLAGS_C);
	DUK_TVAL_SET_NUMBER(DUK_HOBJECT_E_GET_VALUE_TVAL_PTR_W(heap, f, at_length), (duk_double_t) length);
	const duk_int_t at_name = duk__hobject_alloc_entry_checked(thr, f, DUK_HTHREAD_STRING_NAME(thr));
	DUK_HOBJECT_E_SET_FLAGS(heap, f, at_name, DUK_PROPDESC_FLAGS_C);
	duk_tval *value = DUK_HOBJECT_E_GET_VALUE_TVAL_PTR_W(heap, f, at_name);
	DUK_TVAL_SET_STRING(value, name);
	DUK_HSTRING_INCREF(thr, name);
	duk_remove_m2(thr);
}

duk_idx_t zt_duk_push_copy_of_object(duk_context *ctx, duk_idx_t index) {
	duk_hthread *thr = (duk_hthread *) ctx;
	duk_hobject *from = duk_require_hobject(thr, index);
	if (DUK_HOBJECT_HAS_EXOTIC_BEHAVIOR(from) || DUK_HOBJECT_HAS_VIRTUAL_PROPERTIES(from) || DUK_HOBJECT_GET_ASIZE(from) != 0 ||
	    DUK_HOBJECT_GET_CLASS_NUMBER(from) != DUK_HOBJECT_CLASS_OBJECT) {
		DUK_ERROR_TYPE(thr, "not a plain object");
		DUK_WO_NORETURN(return 0;);
	}
	(void) zt_push_copy(thr, from);
	return duk_get_top_index(thr);
}

void zt_duk_release_global_of_thread(duk_context *ctx, duk_idx_t index) {
	duk_hthread *thr = (duk_hthread *) ctx;
	duk_hobject *h = duk_require_hobject(thr, index);
	if (!DUK_HOBJECT_IS_THREAD(h)) return;
	duk_hobject *global = ((duk_hthread *) h)->builtins[DUK_BIDX_GLOBAL];
	if (!global) return;
	duk_heap *heap = thr->heap;
	/* Keys and attributes stay: only the object values go, so that what the global
	 * object alone held is freed as soon as nothing else holds it.
	 */
	for (duk_uint_fast32_t i = 0; i < DUK_HOBJECT_GET_ENEXT(global); i++) {
		if (!DUK_HOBJECT_E_GET_KEY(heap, global, i)) continue;
		if (DUK_HOBJECT_E_SLOT_IS_ACCESSOR(heap, global, i)) {
			duk_hobject *get = DUK_HOBJECT_E_GET_VALUE_GETTER(heap, global, i);
			duk_hobject *set = DUK_HOBJECT_E_GET_VALUE_SETTER(heap, global, i);
			DUK_HOBJECT_E_SET_VALUE_GETTER(heap, global, i, NULL);
			DUK_HOBJECT_E_SET_VALUE_SETTER(heap, global, i, NULL);
			DUK_HOBJECT_DECREF_ALLOWNULL(thr, get);
			DUK_HOBJECT_DECREF_ALLOWNULL(thr, set);
			continue;
		}
		duk_tval *value = DUK_HOBJECT_E_GET_VALUE_TVAL_PTR_W(heap, global, i);
		if (DUK_TVAL_IS_HEAP_ALLOCATED(value)) DUK_TVAL_SET_UNDEFINED_UPDREF(thr, value);
	}
}

namespace {

/* Where the heap's stash holds the marked text and the kept templates, one table for
 * plain and one for strict eval code (tables without a prototype, so that a text such as
 * "toString" finds nothing but its own entry).
 */
constexpr const char *zt_eval_to_keep_key = "ztEvalToKeep";
constexpr const char *zt_kept_evals_key = "ztKeptEvals";
constexpr const char *zt_kept_strict_evals_key = "ztKeptStrictEvals";
constexpr duk_uint32_t zt_max_kept_evals = 64;
constexpr duk_size_t zt_max_kept_eval_bytes = 8 * 1024;

const char *zt_kept_evals_key_of(duk_small_uint_t flags) {
	return (flags & DUK_COMPILE_STRICT) ? zt_kept_strict_evals_key : zt_kept_evals_key;
}

}  // namespace

void zt_duk_keep_eval_compilations_of(duk_context *ctx, duk_idx_t index) {
	duk_hthread *thr = (duk_hthread *) ctx;
	index = duk_require_normalize_index(thr, index);
	(void) duk_require_hstring(thr, index);
	duk_push_heap_stash(thr);
	duk_dup(thr, index);
	duk_put_prop_string(thr, -2, zt_eval_to_keep_key);
	duk_pop(thr);
}

duk_bool_t zt_duk_push_kept_eval_compilation(duk_hthread *thr, duk_hstring *source, duk_small_uint_t flags) {
	duk_push_heap_stash(thr);
	if (!duk_get_prop_string(thr, -1, zt_kept_evals_key_of(flags))) {
		duk_pop_2(thr);
		return 0;
	}
	duk_push_hstring(thr, source);
	(void) duk_get_prop(thr, -2);
	/* [ ... stash table template? ] */
	duk_hobject *kept = duk_get_hobject(thr, -1);
	if (!kept || !DUK_HOBJECT_IS_COMPFUNC(kept)) {
		duk_pop_3(thr);
		return 0;
	}
	duk_remove_m2(thr);
	duk_remove_m2(thr);
	return 1;
}

void zt_duk_keep_eval_compilation(duk_hthread *thr, duk_hstring *source, duk_small_uint_t flags) {
	/* [ ... template ] */
	if (DUK_HSTRING_GET_BYTELEN(source) > zt_max_kept_eval_bytes) return;
	duk_push_heap_stash(thr);
	duk_get_prop_string(thr, -1, zt_eval_to_keep_key);
	const bool marked = duk_get_hstring(thr, -1) == source;
	duk_pop(thr);
	if (!marked) {
		duk_pop(thr);
		return;
	}
	/* [ ... template stash ] */
	const char *key = zt_kept_evals_key_of(flags);
	duk_get_prop_string(thr, -1, key);
	duk_hobject *table = duk_get_hobject(thr, -1);
	if (!table || DUK_HOBJECT_GET_ENEXT(table) >= zt_max_kept_evals) {
		/* Full: the table starts again empty. */
		duk_pop(thr);
		duk_push_bare_object(thr);
		duk_dup_top(thr);
		duk_put_prop_string(thr, -3, key);
	}
	/* [ ... template stash table ] */
	duk_push_hstring(thr, source);
	duk_dup(thr, -4);
	duk_put_prop(thr, -3);
	duk_pop_2(thr);
}
