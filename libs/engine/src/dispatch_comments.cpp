// The arms of comments, stamps and links: each finds the comment or link the
// interface named, hands the comment layer the edit's identity and maps its
// refusals to Annot errors.
#include <algorithm>

#include "creating.hpp"
#include "dispatch.hpp"
#include "services.hpp"
#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/create.hpp"
#include "zantorel/annot/edits.hpp"
#include "zantorel/annot/links.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/annot/threads.hpp"
#include "zantorel/measure/annotations.hpp"
#include "zantorel/measure/viewports.hpp"
#include "zantorel/organize/form_xobject.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::engine {

namespace {

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

std::unexpected<EngineError> annot_error(const annot::AnnotError& error) {
    return std::unexpected(EngineError(EngineError::Kind::Annot, error.message()));
}

template <class T>
DispatchResult done(const annot::AnnotResult<T>& result) {
    if (!result) return annot_error(result.error());
    return {};
}

annot::CommentMeta meta_of(EditContext& context) {
    CommentIdentity identity = new_comment_identity(context);
    return annot::CommentMeta{std::move(identity.id), std::move(identity.date)};
}

// The entry of the page's Annots the interface means: the one referencing the named
// object, or, for a dictionary stored inside Annots, the one at its position when it
// still is a dictionary of the listed subtype.
std::expected<std::size_t, EngineError> find_entry(const cos::Document& document, std::uint64_t page,
                                                   const AnnotRef& ref, std::string_view gone) {
    auto page_id = annot::page_id(document, page);
    if (!page_id) return annot_error(page_id.error());
    const cos::Array annots = annot::page_annots(document, page_id->number);
    if (ref.id) {
        for (std::size_t i = 0; i < annots.size(); ++i)
            if (annots[i].as_reference() == ref.id) return i;
    } else if (ref.index < annots.size()) {
        const cos::Dictionary* dict = annots[ref.index].as_dictionary();
        if (dict && annots[ref.index].kind() == cos::ObjectKind::Dictionary && dict->get_name("Subtype") == ref.subtype)
            return ref.index;
    }
    return std::unexpected(EngineError(EngineError::Kind::Annot, std::string(gone)));
}

constexpr std::string_view kNoComment = "that comment no longer exists";
constexpr std::string_view kNoLink = "that link no longer exists";

DispatchResult add_stamp(cos::Document& document, const edits::AddStamp& e, EditContext& context) {
    auto form = artwork_from_file(document, e.artwork);
    if (!form) return std::unexpected(form.error());
    auto turn = organize::get_page_rotation(document, e.page);
    if (!turn) return std::unexpected(EngineError::from_organize(turn.error().message()));
    const double w = form->width > 1 ? form->width : 1, h = form->height > 1 ? form->height : 1;
    Rect rect = e.rect;
    if (rect.x0 == rect.x1 && rect.y0 == rect.y1) {
        const double s = std::min(200 / std::max(w, h), 1.0);
        const bool sideways = *turn == 90 || *turn == 270;
        const double sw = s * (sideways ? h : w), sh = s * (sideways ? w : h);
        rect = Rect{e.rect.x0 - sw / 2, e.rect.y0 - sh / 2, e.rect.x0 + sw / 2, e.rect.y0 + sh / 2};
    }
    annot::CommentKind kind = annot::CommentKind::Picture{form->from_image, rect, form->id, annot::Size{w, h}, e.label};
    annot::NewComment comment{annot::CommentStyle::for_kind(kind), e.label, e.author, std::move(kind), e.page};
    auto position = annot::create_annotation(document, comment, meta_of(context));
    if (!position) return annot_error(position.error());
    return done(annot::orient_picture_stamp(document, e.page, *position, *turn));
}

std::optional<std::vector<std::size_t>> page_indices(const std::optional<PageList>& pages) {
    if (!pages) return std::nullopt;
    return std::vector<std::size_t>(pages->begin(), pages->end());
}

template <class T>
DispatchResult measured(const measure::MeasureResult<T>& result) {
    if (!result) return std::unexpected(EngineError(EngineError::Kind::Measure, result.error().message()));
    return {};
}

DispatchResult counted(const annot::AnnotResult<std::size_t>& count, std::string_view none) {
    if (!count) return annot_error(count.error());
    if (*count == 0) return std::unexpected(EngineError(EngineError::Kind::PageEdit, std::string(none)));
    return {};
}

bool edits_comments(const Edit& edit) {
    if (const auto* batch = edit.get_if<edits::Batch>())
        return std::ranges::any_of(batch->edits, [](const Edit& inner) { return edits_comments(inner); });
    return edit.traits().area == EditArea::Comments;
}

}  // namespace

std::optional<EngineError> check_comment_pages_agree(const cos::Document& document, const Edit& edit,
                                                     const EditContext& context) {
    if (!edits_comments(edit)) return std::nullopt;
    auto pages = annot::annot_page_ids(document);
    if (!pages || pages->size() == context.page_count) return std::nullopt;
    return EngineError(EngineError::Kind::Annot,
                       "the page tree of this document holds " + std::to_string(pages->size()) + " pages but " +
                           std::to_string(context.page_count) +
                           " are shown; the change was refused so that it cannot land on a page you did not see");
}

DispatchResult dispatch_comments(cos::Document& document, const Edit& edit, EditContext& context) {
    using namespace edits;
    // The position of the named comment, then the arm.
    auto on_comment = [&](std::uint64_t page, const AnnotRef& ref, auto&& arm) -> DispatchResult {
        auto position = find_entry(document, page, ref, kNoComment);
        if (!position) return std::unexpected(position.error());
        return arm(*position);
    };
    auto on_link = [&](std::uint64_t page, const AnnotRef& ref, auto&& arm) -> DispatchResult {
        auto position = find_entry(document, page, ref, kNoLink);
        if (!position) return std::unexpected(position.error());
        return arm(*position);
    };
    return std::visit(
        Overloaded{
            [&](const AddComment& e) -> DispatchResult {
                if (!context.comment_page_ids) {
                    auto pages = annot::annot_page_ids(document);
                    if (!pages) return annot_error(pages.error());
                    context.comment_page_ids = std::move(*pages);
                }
                return done(annot::create_annotation(document, e.comment, meta_of(context), *context.comment_page_ids));
            },
            [&](const AddStamp& e) { return add_stamp(document, e, context); },
            [&](const AddMeasurement& e) -> DispatchResult {
                return measured(measure::create_measurement(document, e.measurement, meta_of(context)));
            },
            [&](const SetMeasureScale& e) { return measured(measure::add_viewport(document, e.viewport)); },
            [&](const DeleteComment& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) {
                    return done(annot::delete_comments(document, e.page, at));
                });
            },
            [&](const EditComment& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) {
                    return done(annot::set_comment_text(document, e.page, at, e.text, meta_of(context)));
                });
            },
            [&](const ReplyToComment& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) {
                    return done(annot::add_reply(document, e.page, at, e.text, e.author, meta_of(context)));
                });
            },
            [&](const SetCommentStatus& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) {
                    return done(annot::set_review_state(document, e.page, at, e.status, e.author, meta_of(context)));
                });
            },
            [&](const EraseInk& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) -> DispatchResult {
                    auto erased = annot::erase_ink(document, e.page, at, e.path, e.radius, meta_of(context));
                    if (!erased) return annot_error(erased.error());
                    if (!*erased) return std::unexpected(EngineError(EngineError::Kind::Annot, "nothing was erased"));
                    return {};
                });
            },
            [&](const ReplaceText& e) -> DispatchResult {
                return done(annot::replace_text(document, e.page, e.quads, e.text, e.author, e.strike_style,
                                                e.caret_style, meta_of(context)));
            },
            [&](const SetCommentCheckmark& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) {
                    return done(annot::mark_comment(document, e.page, at, e.marked, e.author, meta_of(context)));
                });
            },
            [&](const LockComment& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) {
                    return done(annot::set_comment_locked(document, e.page, at, e.locked));
                });
            },
            [&](const MoveComment& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) {
                    return done(annot::move_comment(document, e.page, at, e.dx, e.dy, meta_of(context)));
                });
            },
            [&](const ResizeComment& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) {
                    return done(annot::resize_comment(document, e.page, at, e.rect, meta_of(context)));
                });
            },
            [&](const SetCommentStyle& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) {
                    return done(annot::restyle_comment(document, e.page, at, e.style, meta_of(context)));
                });
            },
            [&](const SetCommentFill& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) {
                    return done(annot::set_fill(document, e.page, at, e.fill.fill, meta_of(context)));
                });
            },
            [&](const SetCommentDetails& e) {
                return on_comment(e.page, e.comment, [&](std::size_t at) {
                    return done(annot::set_comment_properties(document, e.page, at, e.details.author,
                                                              e.details.subject, e.details.icon, meta_of(context)));
                });
            },
            [&](const AddLink& e) -> DispatchResult {
                return done(annot::create_link(document, e.page, e.rect, e.target, e.style));
            },
            [&](const SetLinkProperties& e) {
                return on_link(e.page, e.link, [&](std::size_t at) {
                    return done(annot::edit_link(document, e.page, at, e.rect, e.target, e.style));
                });
            },
            [&](const DeleteLink& e) {
                return on_link(e.page, e.link, [&](std::size_t at) {
                    return done(annot::remove_link(document, e.page, at));
                });
            },
            [&](const RemoveAllLinks& e) {
                return counted(annot::remove_links(document, page_indices(e.pages)), "there are no links to remove");
            },
            [&](const CreateLinksFromText& e) {
                return counted(annot::create_web_links(document, e.addresses, e.style), "no web addresses were found");
            },
            [&](const auto&) -> DispatchResult { return std::unexpected(EngineError::not_available(edit.label().text)); },
        },
        edit.value());
}

}  // namespace zantorel::engine
