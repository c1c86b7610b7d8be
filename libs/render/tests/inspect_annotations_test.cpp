// The annotation walk: comments, links and file-attachment records.
#include "inspect_fixture.hpp"

using namespace zt_inspect_test;

namespace {

class Annotations : public ::testing::TestWithParam<SourceKind> {};

// Two pages; the first page's /Annots is `annots0`, the second's `annots1`;
// objects from 5 on are `more`.
DocumentSummary inspect_annots(SourceKind kind, const std::string& annots0, const std::string& annots1,
                               const std::vector<std::string>& more, const std::string& catalog_extra = "") {
    auto bodies = document_bodies(2, catalog_extra, {"/Annots " + annots0, "/Annots " + annots1});
    for (const auto& m : more) bodies.push_back(m);
    return inspect_pdf(make_pdf(bodies), kind);
}

TEST_P(Annotations, CommentsAreReadSortedAndPositioned) {
    auto s = inspect_annots(
        GetParam(), "[null 5 0 R 6 0 R 7 0 R 8 0 R << /Subtype /Popup >> << /Rect [0 0 1 1] >> 9 0 R]", "[10 0 R]",
        {
            "<< /Type /Annot /Subtype /Square /Rect [10 100 50 20] /C [1 0 0] /T (Ann) /F 132 "
            "/Contents (a\\r\\nb\\rc) /M (D:20240102030405Z) /NM (parent) >>",                        // 5
            "<< /Subtype /Text /Rect [0 600 10 700] /C [0.5] /IRT 5 0 R /State (Unmarked) /NM (r1) /F 4 >>",  // 6
            "<< /Subtype /FreeText /Rect [0 0 1 100] /C [1 /x 0] /DA (/Helv 12 Tf 0 0 1 rg) /IT /FreeTextTypewriter >>",  // 7
            "<< /Subtype /Highlight /Rect [0 0 1 700] /QuadPoints [1 2 3 4 5 6 7 8 9 10 11 12] /C [0 0 0 1] "
            "/Contents (   ) /IRT 9 0 R >>",                                                         // 8
            "<< /Subtype /FreeText /Rect [0 0 1 50] /C [0 1 0] /DA (1 rg) >>",                        // 9
            "<< /Subtype /Ink /Rect [0 0 1 800] /Subj (Signature) >>",                                // 10
        });
    ASSERT_EQ(s.annotations.size(), 6u);
    // Page 0 by top edge descending (700, 700, 100, 100, 50; equal tops keep /Annots order), then page 1.
    const std::pair<std::string, std::size_t> order[] = {{"Text", 2},     {"Highlight", 4}, {"Square", 1},
                                                         {"FreeText", 3}, {"FreeText", 7},  {"Ink", 0}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(s.annotations[i].subtype, order[i].first) << i;
        EXPECT_EQ(s.annotations[i].index, order[i].second) << i;
    }
    const auto& text = s.annotations[0];
    EXPECT_EQ(text.color, std::nullopt);
    EXPECT_EQ(text.in_reply_to, "parent");
    EXPECT_TRUE(text.is_marked_state());
    EXPECT_FALSE(text.locked);
    const auto& highlight = s.annotations[1];
    ASSERT_EQ(highlight.quad_points.size(), 1u);
    EXPECT_EQ(highlight.quad_points[0][7], 8.0f);
    EXPECT_EQ(highlight.color, std::nullopt);
    EXPECT_EQ(highlight.contents, std::nullopt);
    EXPECT_EQ(highlight.in_reply_to, std::nullopt);  // the parent has no /NM
    EXPECT_EQ(s.annotations[3].color, (std::array<float, 3>{0, 0, 1}));  // from /DA, whatever /C says
    EXPECT_TRUE(s.annotations[3].fill_sign_item);
    EXPECT_EQ(s.annotations[3].intent, "FreeTextTypewriter");
    EXPECT_EQ(s.annotations[4].color, (std::array<float, 3>{0, 1, 0}));  // too few operands before rg
    EXPECT_FALSE(s.annotations[4].fill_sign_item);
    const auto& square = s.annotations[2];
    EXPECT_EQ(square.rect, (Rect4{10, 20, 50, 100}));
    EXPECT_EQ(square.color, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(square.author, "Ann");
    EXPECT_EQ(square.contents, "a\nb\nc");
    EXPECT_EQ(square.modified, "2024-01-02 03:04");
    EXPECT_TRUE(square.locked);
    EXPECT_FALSE(square.is_marked_state());
    EXPECT_TRUE(s.annotations[5].fill_sign_item);
    EXPECT_EQ(s.annotations[5].page, 1u);
}

TEST_P(Annotations, FillAndSignStamps) {
    auto s = inspect_annots(GetParam(), "[5 0 R 6 0 R 7 0 R 8 0 R 9 0 R]", "[]",
                            {"<< /Subtype /Stamp /Rect [0 0 1 5] /Name /ZTCheck >>",
                             "<< /Subtype /Stamp /Rect [0 0 1 4] /Name /ZTCustomSignature >>",
                             "<< /Subtype /Stamp /Rect [0 0 1 3] /Name /ZTCustomSignature /ZTPictureImage true >>",
                             "<< /Subtype /Stamp /Rect [0 0 1 2] /Name /ZTCustomInitials /ZTFillSign true >>",
                             "<< /Subtype /Stamp /Rect [0 0 1 1] /Name /Approved >>"});
    ASSERT_EQ(s.annotations.size(), 5u);
    const bool expected[] = {true, false, true, true, false};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(s.annotations[i].fill_sign_item, expected[i]) << i;
}

TEST_P(Annotations, LinksAndTheirTargets) {
    auto s = inspect_annots(
        GetParam(),
        "[5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R]", "[]",
        {
            "<< /Subtype /Link /Rect [0 0 10 10] /Dest [4 0 R /Fit] /A << /S /URI /URI (http://a) >> >>",  // 5
            "<< /Subtype /Link /Rect [0 0 10 10] /Dest (nowhere) /A << /S /URI /URI (http://a) >> >>",     // 6 dropped
            "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI /notastring >> >>",                   // 7 dropped
            "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://example.org/\\377) >> >>",    // 8
            "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /GoToR /F (file.pdf) /D [2 /FitH 500] >> >>",  // 9
            "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /GoToR /F (file.pdf) /D [3 0 R /Fit] >> >>",   // 10
            "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /GoToR /F << /FS /URL /F (x) >> >> >>",        // 11
            "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /GoToR /F << /UF (u.pdf) /F (f.pdf) >> /D (chap) "
            "/NewWindow true >> >>",                                                                     // 12
            "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /SetOCGState /State [/OFF 1 0 R 2 0 R /Toggle 3 0 R "
            "/Bad 4 0 R] >> >>",                                                                         // 13
            "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /JavaScript /JS (app.alert(1)) >> >>",         // 14
            "<< /Subtype /Link /Dest [3 0 R /Fit] >>",                                                   // 15 no Rect
            "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /GoToR /F (file.pdf) /D () >> >>",             // 16
            "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /GoTo /D [3 0 R /XYZ 1 2 0] >> >>",            // 17
            "<< /Subtype /Link /Rect [5 5 1 1] /A << /S /Launch /F (x.exe) >> >>",                        // 18
        });
    ASSERT_EQ(s.links.size(), 11u);
    EXPECT_TRUE(s.annotations.empty());
    auto goto_page = [](const LinkInfo& l) { return std::get<LinkTarget::GoTo>(l.target.value).destination; };
    EXPECT_EQ(goto_page(s.links[0]), (Destination{1, {DestinationView::Fit{}}}));
    EXPECT_EQ(s.links[0].index, 0u);
    EXPECT_EQ(std::get<LinkTarget::Uri>(s.links[1].target.value).uri, "http://example.org/\xEF\xBF\xBD");
    EXPECT_EQ(s.links[1].index, 3u);
    const auto& remote = std::get<LinkTarget::GoToR>(s.links[2].target.value);
    EXPECT_EQ(remote.file, "file.pdf");
    EXPECT_EQ(remote.destination, (RemoteDestination{RemoteDestination::Page{2, {DestinationView::FitH{500.0f}}}}));
    EXPECT_EQ(remote.new_window, std::nullopt);
    EXPECT_EQ(std::get<LinkTarget::Other>(s.links[3].target.value).action, "GoToR");
    EXPECT_EQ(std::get<LinkTarget::Other>(s.links[4].target.value).action, "GoToR");
    const auto& named = std::get<LinkTarget::GoToR>(s.links[5].target.value);
    EXPECT_EQ(named.file, "u.pdf");
    EXPECT_EQ(named.destination, (RemoteDestination{RemoteDestination::Named{"chap"}}));
    EXPECT_EQ(named.new_window, true);
    const auto& ocg = std::get<LinkTarget::SetOcgState>(s.links[6].target.value);
    ASSERT_EQ(ocg.changes.size(), 3u);
    EXPECT_EQ(ocg.changes[0], (std::pair{OcgState::Off, ObjectId{1, 0}}));
    EXPECT_EQ(ocg.changes[1], (std::pair{OcgState::Off, ObjectId{2, 0}}));
    EXPECT_EQ(ocg.changes[2], (std::pair{OcgState::Toggle, ObjectId{3, 0}}));
    EXPECT_TRUE(ocg.preserve_rb);
    EXPECT_EQ(std::get<LinkTarget::Other>(s.links[7].target.value).action, "JavaScript");
    EXPECT_TRUE(s.has_javascript);
    EXPECT_EQ(std::get<LinkTarget::Other>(s.links[8].target.value).action, "GoToR");  // empty named destination
    EXPECT_EQ(goto_page(s.links[9]).view, (DestinationView{DestinationView::Xyz{1.0f, 2.0f, std::nullopt}}));
    const auto& launch = std::get<LinkTarget::Other>(s.links[10].target.value);
    EXPECT_EQ(launch.action, "Launch");
    EXPECT_EQ(launch.file, "x.exe");  // kept as written; what may open is decided by the reader
    EXPECT_EQ(launch.new_window, std::nullopt);
    EXPECT_EQ(s.links[10].rect, (Rect4{1, 1, 5, 5}));
    EXPECT_EQ(std::get<LinkTarget::Other>(s.links[7].target.value).file, std::nullopt);
}

TEST_P(Annotations, LaunchActionsKeepTheFileTheyName) {
    auto s = inspect_annots(GetParam(), "[5 0 R 6 0 R]", "[]",
                            {"<< /Subtype /Link /Rect [0 0 1 1] /A << /S /Launch /F << /Type /Filespec /UF (b.PDF) "
                             ">> /NewWindow false >> >>",
                             "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /Launch /F << /FS /URL /F (http://x/a.pdf) "
                             ">> >> >>"});
    ASSERT_EQ(s.links.size(), 2u);
    const auto& named = std::get<LinkTarget::Other>(s.links[0].target.value);
    EXPECT_EQ(named.file, "b.PDF");
    EXPECT_EQ(named.new_window, false);
    EXPECT_EQ(std::get<LinkTarget::Other>(s.links[1].target.value).file, std::nullopt);
}

TEST_P(Annotations, SetOcgStateLooksAtTheFirst1024Elements) {
    std::string state = "[/OFF";
    for (int i = 0; i < 1999; ++i) state += " 1 0 R";
    state += "]";
    auto s = inspect_annots(GetParam(), "[5 0 R]", "[]",
                            {"<< /Subtype /Link /Rect [0 0 1 1] /A << /S /SetOCGState /State " + state +
                             " /PreserveRB false >> >>"});
    ASSERT_EQ(s.links.size(), 1u);
    const auto& ocg = std::get<LinkTarget::SetOcgState>(s.links[0].target.value);
    EXPECT_EQ(ocg.changes.size(), 1023u);
    EXPECT_FALSE(ocg.preserve_rb);
}

TEST_P(Annotations, FileAttachmentRecords) {
    auto s = inspect_annots(
        GetParam(), "[5 0 R 6 0 R 7 0 R]", "[]",
        {
            "<< /Subtype /FileAttachment /Rect [0 0 1 3] /Contents (note.txt) /FS 8 0 R >>",  // 5
            "<< /Subtype /FileAttachment /Rect [0 0 1 2] /FS << /Type /Filespec >> >>",       // 6
            "<< /Subtype /FileAttachment /Rect [0 0 1 1] >>",                                 // 7: no FS
            "<< /Type /Filespec /UF (   ) /F (plain.txt) /Desc (About) /EF << /F 9 0 R /UF 10 0 R >> >>",  // 8
            "<< /Length 4 /Filter /FlateDecode /Params << /Size 1000 >> >>\nstream\nabcd\nendstream",     // 9
            "<< /Length 3 >>\nstream\nxyz\nendstream",                                                    // 10
        },
        "/Names << /EmbeddedFiles 11 0 R >>");
    EXPECT_EQ(s.annotations.size(), 3u);
    ASSERT_EQ(s.attachments.size(), 2u);
    EXPECT_EQ(s.attachments[0].name, "plain.txt");
    EXPECT_EQ(s.attachments[0].description, "About");
    EXPECT_EQ(s.attachments[0].size, 1000u);
    EXPECT_EQ(s.attachments[0].source, (AttachmentSource{AttachmentSource::Annotation{0, 0}}));
    EXPECT_EQ(s.attachments[1].name, "attachment");
    EXPECT_EQ(s.attachments[1].size, std::nullopt);
}

TEST_P(Annotations, FileSpecificationSizesAndNames) {
    // The embedded-files tree: a /Filespec given as a string, one whose EF /F is no stream,
    // and a stream without /Params.
    auto bodies = document_bodies(1, "/Names << /EmbeddedFiles 4 0 R >>");
    bodies.push_back("<< /Names [(k1) (plain-string.txt) (k2) 5 0 R (k3) 6 0 R] >>");            // 4
    bodies.push_back("<< /Type /Filespec /EF << /F << /Not /AStream >> /UF 7 0 R >> >>");         // 5
    bodies.push_back("<< /Type /Filespec /F (f.txt) /EF << /F 7 0 R >> >>");                      // 6
    bodies.push_back("<< /Length 400 >>\nstream\n" + std::string(400, 'x') + "\nendstream");    // 7
    auto s = inspect_pdf(make_pdf(bodies), GetParam());
    ASSERT_EQ(s.attachments.size(), 3u);
    EXPECT_EQ(s.attachments[0].name, "k1");
    EXPECT_EQ(s.attachments[0].size, std::nullopt);
    EXPECT_EQ(s.attachments[0].source, (AttachmentSource{AttachmentSource::EmbeddedFile{"k1"}}));
    EXPECT_EQ(s.attachments[1].name, "k2");
    EXPECT_EQ(s.attachments[1].size, std::nullopt);
    EXPECT_EQ(s.attachments[2].name, "f.txt");
    EXPECT_EQ(s.attachments[2].size, 400u);
}

// A long document is walked by several threads when the source allows it; the
// findings must come out exactly as one walk from the first page gives them.
TEST(AnnotationWalk, LongDocumentsKeepPageOrder) {
    constexpr std::size_t kPages = 150;
    std::vector<std::string> page_extra;
    std::vector<std::string> more;
    const std::size_t first_extra = 3 + kPages;  // the first object after the pages
    for (std::size_t i = 0; i < kPages; ++i) {
        const std::size_t link = first_extra + 3 * i, comment = link + 1, other = link + 2;
        page_extra.push_back("/Annots [" + std::to_string(link) + " 0 R " + std::to_string(comment) + " 0 R " +
                             std::to_string(other) + " 0 R]");
        more.push_back("<< /Subtype /Link /Rect [0 0 10 10] /Dest (p" + std::to_string((i * 7) % kPages) + ") >>");
        more.push_back("<< /Subtype /Text /Rect [0 " + std::to_string(i % 13) + " 10 700] /Contents (c" +
                       std::to_string(i) + ") >>");
        if (i == 97)
            more.push_back("<< /Subtype /Link /Rect [0 0 1 1] /A << /S /JavaScript /JS (1) >> >>");
        else if (i % 10 == 3)
            more.push_back("<< /Subtype /FileAttachment /Rect [0 800 5 900] /FS << /F (f" + std::to_string(i) +
                           ".txt) >> >>");
        else
            more.push_back("<< /Subtype /Square /Rect [0 750 5 " + std::to_string(760 + i % 5) + "] >>");
    }
    std::string names;
    for (std::size_t i = 0; i < kPages; ++i) names += "(p" + std::to_string(i) + ") [" + std::to_string(i + 3) + " 0 R /Fit] ";
    auto bodies = document_bodies(kPages, "/Names << /Dests << /Names [" + names + "] >> >>", page_extra);
    for (auto& m : more) bodies.push_back(m);
    const std::string pdf = make_pdf(bodies);

    auto walked = inspect_pdf(pdf, SourceKind::Converted);  // may be walked by several threads
    auto single = inspect_pdf(pdf, SourceKind::Reader);     // walked by one thread
    ASSERT_EQ(walked.links.size(), kPages + 1);
    ASSERT_EQ(walked.links.size(), single.links.size());
    for (std::size_t i = 0; i < walked.links.size(); ++i) {
        EXPECT_EQ(walked.links[i].page, single.links[i].page) << i;
        EXPECT_EQ(walked.links[i].index, single.links[i].index) << i;
        EXPECT_EQ(walked.links[i].rect, single.links[i].rect) << i;
    }
    for (std::size_t i = 0; i < kPages; ++i) {
        const auto& link = walked.links[i < 97 ? i : i + (i > 97 ? 1 : 0)];
        EXPECT_EQ(std::get<LinkTarget::GoTo>(link.target.value).destination.page, (i * 7) % kPages) << i;
    }
    ASSERT_EQ(walked.annotations.size(), 2 * kPages - 1);
    ASSERT_EQ(walked.annotations.size(), single.annotations.size());
    for (std::size_t i = 0; i < walked.annotations.size(); ++i) {
        EXPECT_EQ(walked.annotations[i].page, single.annotations[i].page) << i;
        EXPECT_EQ(walked.annotations[i].index, single.annotations[i].index) << i;
        EXPECT_EQ(walked.annotations[i].subtype, single.annotations[i].subtype) << i;
        EXPECT_EQ(walked.annotations[i].contents, single.annotations[i].contents) << i;
    }
    ASSERT_EQ(walked.attachments.size(), 15u);
    ASSERT_EQ(walked.attachments.size(), single.attachments.size());
    for (std::size_t i = 0; i < walked.attachments.size(); ++i) {
        EXPECT_EQ(walked.attachments[i].name, single.attachments[i].name) << i;
        EXPECT_EQ(walked.attachments[i].source, single.attachments[i].source) << i;
    }
    EXPECT_TRUE(walked.has_javascript);
    EXPECT_TRUE(single.has_javascript);
}

INSTANTIATE_TEST_SUITE_P(BothSources, Annotations, ::testing::Values(SourceKind::Converted, SourceKind::Reader),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

}  // namespace
