// The open worker's queue, order, failures and stopping, with a step that the test
// holds on a latch; and the real step over files and bytes of every kind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine_fixture.hpp"
#include "zantorel/gui/open/worker.hpp"

namespace zantorel::gui::open {
namespace {

using Received = Channel<OpenAnswer>::Received;

// Holds the step until released; counts the requests that entered it.
struct Latch {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int entered = 0;

    void wait_open() {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    void wait_entered(int n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered >= n; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

struct CountingRepainter final : Repainter {
    std::atomic<int> count{0};
    void request_repaint() override { ++count; }
    void request_repaint_after(std::chrono::milliseconds) override { ++count; }
};

// Waits (polling) for the channel to give something other than Empty.
Received next(Channel<OpenAnswer>& channel) {
    for (int i = 0; i < 5000; ++i) {
        Received r = channel.try_receive();
        if (!std::holds_alternative<Channel<OpenAnswer>::Empty>(r)) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Channel<OpenAnswer>::Empty{};
}

OpenAnswer answer_of(Channel<OpenAnswer>& channel) {
    Received r = next(channel);
    EXPECT_TRUE(std::holds_alternative<OpenAnswer>(r));
    return std::holds_alternative<OpenAnswer>(r) ? std::get<OpenAnswer>(std::move(r)) : OpenAnswer{};
}

// A step that waits on the latch and answers with the request's name.
OpenStep latched(Latch& latch) {
    return [&latch](const OpenJob& job) -> decltype(OpenAnswer::kind) {
        latch.wait_open();
        if (job.name == "throws") throw std::runtime_error("broken");
        return ReadFailureAnswer{job.name};
    };
}

TEST(OpenWorker, QueueHoldsSixteenAndAnswersInOrderWithTheirIds) {
    Latch latch;
    auto worker = OpenWorker::start(latched(latch)).value();
    auto repainter = std::make_shared<CountingRepainter>();
    worker->set_context(repainter);

    std::vector<Channel<OpenAnswer>> channels;
    channels.push_back(worker->submit(1, "first", {}, std::nullopt).value());
    latch.wait_entered(1);  // being served: no longer waiting
    for (std::uint64_t id = 2; id <= 17; ++id)
        channels.push_back(worker->submit(id, "doc" + std::to_string(id), {}, std::nullopt).value());
    auto refused = worker->submit(18, "late", {}, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "too many documents are waiting to open");

    latch.release();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        OpenAnswer a = answer_of(channels[i]);
        EXPECT_EQ(a.request_id, i + 1);
        EXPECT_EQ(std::get<ReadFailureAnswer>(a.kind).text, i == 0 ? "first" : "doc" + std::to_string(i + 1));
    }
    // Taken from the queue: room again.
    auto again = worker->submit(18, "late", {}, std::nullopt);
    ASSERT_TRUE(again);
    EXPECT_EQ(answer_of(*again).request_id, 18u);
    EXPECT_GE(repainter->count.load(), 18);
}

TEST(OpenWorker, AFailureInsideTheStepIsAnsweredAndTheNextRequestServed) {
    Latch latch;
    latch.release();
    auto worker = OpenWorker::start(latched(latch)).value();
    auto broken = worker->submit(1, "throws", {}, std::nullopt).value();
    auto fine = worker->submit(2, "fine", {}, std::nullopt).value();
    EXPECT_EQ(std::get<RefusedAnswer>(answer_of(broken).kind).reason,
              "opening failed unexpectedly in the background worker");
    EXPECT_EQ(std::get<ReadFailureAnswer>(answer_of(fine).kind).text, "fine");
    // A request whose receiver is gone is still served without trouble.
    { auto dropped = worker->submit(3, "dropped", {}, std::nullopt).value(); }
    auto last = worker->submit(4, "last", {}, std::nullopt).value();
    EXPECT_EQ(answer_of(last).request_id, 4u);
}

TEST(OpenWorker, StoppingClosesTheChannelsOfWaitingRequests) {
    Latch latch;
    std::vector<Channel<OpenAnswer>> channels;
    {
        auto worker = OpenWorker::start(latched(latch)).value();
        channels.push_back(worker->submit(1, "served", {}, std::nullopt).value());
        latch.wait_entered(1);
        channels.push_back(worker->submit(2, "waiting", {}, std::nullopt).value());
        channels.push_back(worker->submit(3, "waiting too", {}, std::nullopt).value());
    }
    EXPECT_TRUE(std::holds_alternative<Channel<OpenAnswer>::Closed>(channels[1].try_receive()));
    EXPECT_TRUE(std::holds_alternative<Channel<OpenAnswer>::Closed>(channels[2].try_receive()));
    latch.release();
    // The request being served is finished; its answer may or may not arrive, and the
    // channel closes either way.
    Received served = next(channels[0]);
    if (std::holds_alternative<OpenAnswer>(served)) served = next(channels[0]);
    EXPECT_TRUE(std::holds_alternative<Channel<OpenAnswer>::Closed>(served));
}

// --- the real step ---------------------------------------------------------------------

struct Folder {
    std::filesystem::path root;
    Folder() {
        root = std::filesystem::temp_directory_path() /
               ("zt-open-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root);
    }
    ~Folder() { std::filesystem::remove_all(root); }
    std::string write(const std::string& name, std::string_view bytes) const {
        std::ofstream(root / name, std::ios::binary) << bytes;
        return (root / name).string();
    }
};

std::string as_text(const base::SharedBytes& b) { return {reinterpret_cast<const char*>(b.view().data()), b.size()}; }

TEST(OpenStep, RecognisesReadsAndRefusesByKind) {
    Folder dir;
    const std::string pdf = as_text(engine::testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, '\0');
    const std::string fifo = (dir.root / "pipe.pdf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(dir.root / "folder.pdf");

    enum class Want { Pdf, Unreadable, HandedBack, ReadFailed, LinkFailed };
    struct Case {
        std::string label;
        std::string name;
        OpenSource source;
        Want want;
        std::string text;  // start of the failure's text
    };
    const std::vector<Case> cases = {
        {"pdf file", "a.pdf", {dir.write("a.pdf", pdf), {}}, Want::Pdf, ""},
        {"upper-case .TXT holding a PDF", "A.TXT", {dir.write("A.TXT", pdf), {}}, Want::Pdf, ""},
        {"upper-case .TXT of text", "B.TXT", {dir.write("B.TXT", "just words"), {}}, Want::HandedBack, ""},
        {"png bytes", "pic.png", {std::nullopt, base::SharedBytes(base::ByteVec(png.begin(), png.end()))},
         Want::HandedBack, ""},
        {"no known kind", "notes.md", {dir.write("notes.md", "# Notes\n"), {}}, Want::Unreadable,
         "the file is not a readable PDF: "},
        {"pdf header, random body", "junk.pdf", {dir.write("junk.pdf", "%PDF-1.4\n\x13\x99\x02garbage"), {}},
         Want::Unreadable, "the file is not a readable PDF: "},
        {"missing file", "gone.pdf", {(dir.root / "gone.pdf").string(), {}}, Want::ReadFailed, "No such file"},
        {"a FIFO", "pipe.pdf", {fifo, {}}, Want::ReadFailed, "not a regular file"},
        {"a folder", "folder.pdf", {(dir.root / "folder.pdf").string(), {}}, Want::ReadFailed, "not a regular file"},
        {"linked pdf", "a.pdf", {(dir.root / "a.pdf").string(), {}, true}, Want::Pdf, ""},
        {"linked folder", "folder.pdf", {(dir.root / "folder.pdf").string(), {}, true}, Want::LinkFailed,
         "the linked path is not a regular file"},
        {"linked text file", "B.TXT", {(dir.root / "B.TXT").string(), {}, true}, Want::LinkFailed,
         "the linked file is not a .pdf file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto kind = serve_open_job(OpenJob{7, {}, c.name, c.source, std::nullopt});
        switch (c.want) {
            case Want::Pdf: {
                auto& opened = std::get<OpenedAnswer>(kind);
                ASSERT_TRUE(std::holds_alternative<std::shared_ptr<engine::OpenDocument>>(opened.result));
                EXPECT_EQ(std::get<0>(opened.result)->summary().page_count(), 1u);
                EXPECT_EQ(as_text(opened.bytes), pdf);
                EXPECT_TRUE(opened.file_state) << "a file on disk is watched for changes";
                break;
            }
            case Want::Unreadable: {
                auto& failure = std::get<OpenFailure>(std::get<OpenedAnswer>(kind).result);
                EXPECT_EQ(failure.kind, OpenFailure::Kind::Other);
                EXPECT_TRUE(failure.text.starts_with(c.text)) << failure.text;
                break;
            }
            case Want::HandedBack: EXPECT_TRUE(std::holds_alternative<HandedBackAnswer>(kind)); break;
            case Want::ReadFailed:
                EXPECT_NE(std::get<ReadFailureAnswer>(kind).text.find(c.text), std::string::npos)
                    << std::get<ReadFailureAnswer>(kind).text;
                break;
            case Want::LinkFailed: EXPECT_EQ(std::get<LinkedPdfFailureAnswer>(kind).reason, c.text); break;
        }
    }
}

TEST(OpenStep, BytesInMemoryAreSharedNotCopied) {
    const base::SharedBytes pdf = engine::testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>"});
    auto kind = serve_open_job(OpenJob{1, {}, "mem.pdf", OpenSource{std::nullopt, pdf}, std::nullopt});
    EXPECT_EQ(std::get<OpenedAnswer>(kind).bytes.view().data(), pdf.view().data());
}

TEST(OpenStep, TheInitialViewIsReadBeforeTheDocumentIsHandedOver) {
    // The open page is named by its object, so finding its number walks the page tree.
    const base::SharedBytes pdf = engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /PageLayout /TwoColumnRight /OpenAction [4 0 R /XYZ null null 2] >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>"});
    auto kind = serve_open_job(OpenJob{1, {}, "view.pdf", OpenSource{std::nullopt, pdf}, std::nullopt});
    const auto& opened = std::get<OpenedAnswer>(kind);
    ASSERT_TRUE(opened.initial_view);
    EXPECT_EQ(opened.initial_view->open_page, 1u);
    EXPECT_EQ(opened.initial_view->page_layout, organize::PageLayout::TwoColumnRight);
    EXPECT_EQ(opened.initial_view->open_zoom.kind, organize::OpenZoom::Kind::Percent);
    EXPECT_DOUBLE_EQ(opened.initial_view->open_zoom.percent, 200);

    // A refused open has none.
    auto refused = serve_open_job(OpenJob{2, {}, "junk.pdf", OpenSource{std::nullopt, base::SharedBytes::copy_of(
                                                                                         std::string_view("%PDF-1.4\nx"))},
                                          std::nullopt});
    EXPECT_FALSE(std::get<OpenedAnswer>(refused).initial_view);
}

}  // namespace
}  // namespace zantorel::gui::open
