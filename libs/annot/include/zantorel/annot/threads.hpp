// Threads of comments: replies (sticky notes whose IRT names the comment they
// answer), review states (replies that also carry State and StateModel), and the
// deletion of a comment with its whole thread: replies, replies to those, and the
// pop-ups of all of them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "zantorel/annot/error.hpp"
#include "zantorel/annot/model.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// The entries every new annotation starts with, in this order: Type, Subtype, Rect,
// Contents, T (a non-empty author), M and CreationDate (with a date), NM (a non-empty
// name), P and F 4.
cos::Dictionary new_annotation_dict(std::string_view subtype, const Rect& rect, cos::ObjectId page,
                                    std::string_view contents, std::string_view author, const CommentMeta& meta);

// A reply to the comment at the address (a locked comment can still be answered);
// the reply's position in the page's Annots.
AnnotResult<std::size_t> add_reply_with_state(cos::Document& doc, std::size_t page, std::size_t position,
                                              std::string_view contents, std::string_view author,
                                              const CommentMeta& meta, std::optional<ReviewState> state);
AnnotResult<std::size_t> add_reply(cos::Document& doc, std::size_t page, std::size_t position,
                                   std::string_view contents, std::string_view author, const CommentMeta& meta);
// A review-state reply whose text is "{state} set by {author}" ("unknown" for an
// empty author).
AnnotResult<std::size_t> set_review_state(cos::Document& doc, std::size_t page, std::size_t position,
                                          ReviewState state, std::string_view author, const CommentMeta& meta);

// Removes the comment and every entry of the page that belongs to its thread; a
// locked comment is refused. The objects stay in the file, unreferenced.
AnnotResult<void> delete_comments(cos::Document& doc, std::size_t page, std::size_t position);

}  // namespace zantorel::annot
