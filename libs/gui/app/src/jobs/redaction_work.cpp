#include "zantorel/gui/app/jobs/redaction_work.hpp"

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

RedactionSearchRun start_redaction_search(engine::DocId doc, std::uint64_t revision, engine::RedactionSearchSource source,
                                          engine::RedactionTerms terms, const redact_ui::RedactionProperties& properties,
                                          std::string author, std::shared_ptr<Repainter> repainter) {
    RedactionSearchRun run;
    run.doc = doc;
    run.revision = revision;
    run.terms = terms;
    run.properties = properties;
    run.author = author;
    run.matches = std::async(std::launch::async, [source = std::move(source), terms = std::move(terms), properties,
                                                   author = std::move(author), cancel = run.cancel,
                                                   done = run.pages_done, repainter = std::move(repainter)] {
        std::optional<FoundMatches> result;
        if (auto found = engine::find_redaction_matches(source, terms, cancel.get(), done.get())) {
            result = FoundMatches{redact_ui::match_count(*found), redact_ui::text_marks_edit(properties, *found, author), {}};
            if (result->marks) result->kept = std::make_shared<const engine::Edit>(*result->marks);
        }
        if (repainter) repainter->request_repaint();
        return result;
    });
    return run;
}

HiddenScanRun start_hidden_scan(engine::DocId doc, std::uint64_t revision, std::shared_ptr<const cos::Document> tree,
                                std::shared_ptr<Repainter> repainter) {
    HiddenScanRun run;
    run.doc = doc;
    run.revision = revision;
    run.counts = std::async(std::launch::async, [tree = std::move(tree), repainter = std::move(repainter)] {
        std::vector<redact::HiddenInfoCount> counts;
        if (tree) counts = redact::scan_hidden_information(*tree);
        if (repainter) repainter->request_repaint();
        return counts;
    });
    return run;
}

RedactionState::~RedactionState() {
    if (search_run) search_run->cancel->store(true);
}

RedactionState& redaction_state(App& app) {
    if (!app.redaction) app.redaction = std::make_shared<RedactionState>();
    return *app.redaction;
}

}  // namespace zantorel::gui::app
