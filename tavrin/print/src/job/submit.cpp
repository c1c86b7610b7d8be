#include "tavrin/print/job/submit.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include "tavrin/print/job/prepare.hpp"
#include "tavrin/print/sheets/job_writer.hpp"
#include "tavrin/print/sheets/placement.hpp"
#include "tavrin/print/ticket/file_name.hpp"
#include "zantorel/base/fd.hpp"
#include "zantorel/base/log.hpp"

namespace tavrin::print {

namespace {

constexpr const char* kWorkerName = "print job";

std::unexpected<PrintError> failure(std::string message) { return std::unexpected(PrintError{std::move(message)}); }

std::unexpected<PrintError> not_written(int error) {
    return failure("the print job could not be written: " + std::generic_category().message(error));
}

// The job's temporary folder ("tavrin-print-" and 6 random characters, mode 0700, in
// $TMPDIR or /tmp), removed with everything in it when this goes out of scope.
class JobFolder {
public:
    static std::expected<JobFolder, PrintError> create() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/tavrin-print-XXXXXX";
        if (!::mkdtemp(pattern.data())) return not_written(errno);
        return JobFolder(std::move(pattern));
    }
    JobFolder(JobFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    JobFolder& operator=(JobFolder&&) = delete;
    ~JobFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    explicit JobFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// Creates the job file (it must not exist yet, and a link there is not followed),
// readable by this user only, and writes the bytes.
std::expected<void, PrintError> write_job_file(const std::filesystem::path& path, base::ByteView bytes) {
    base::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return not_written(errno);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return not_written(errno);
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd.release()) != 0) return not_written(errno);
    return {};
}

struct Paper {
    double width = 0;
    double height = 0;
    Fitting fitting;
};

Paper job_paper(PrintService& service, const JobContext& context, const JobTicket& ticket) {
    if (!context.settings.fit_to_paper) return {context.sheet_width, context.sheet_height, std::nullopt};
    const double short_side = micrometres_to_points(std::min(ticket.paper_width, ticket.paper_height));
    const double long_side = micrometres_to_points(std::max(ticket.paper_width, ticket.paper_height));
    const double margin = printable_margin(service, context.printer, ticket);
    if (context.landscape) return {long_side, short_side, margin};
    return {short_side, long_side, margin};
}

std::optional<PrinterRecord> find_printer(const std::vector<PrinterRecord>& printers, const std::string& name) {
    const auto it =
        std::find_if(printers.begin(), printers.end(), [&](const PrinterRecord& p) { return p.name == name; });
    if (it == printers.end()) return std::nullopt;
    return *it;
}

}  // namespace

std::expected<void, PrintError> run_print_job(PrintService& service, const JobContext& context) {
    auto ticket = prepare_job_ticket(service, context.printer, context.settings, context.sheet_width,
                                     context.sheet_height, context.landscape);
    if (!ticket) return std::unexpected(ticket.error());
    const Paper paper = job_paper(service, context, *ticket);
    const auto placements = place_sheets(context.pdf.pages, paper.width, paper.height, paper.fitting);
    if (!placements) return failure(placements.error());

    std::optional<base::ByteVec> rewritten;
    if (!placements->empty()) {
        auto job = write_job_pdf(context.pdf, *placements);
        if (!job) return failure(job.error());
        rewritten = std::move(*job);
    }
    const base::ByteView job_pdf = rewritten ? base::ByteView(*rewritten) : context.bytes.view();
    if (auto written = write_job_file(context.job_file_path, job_pdf); !written) return written;

    auto printed = service.print_file(context.printer, context.job_file_path, ticket->ticket_xml,
                                      context.settings.document_name, context.settings.pairs);
    if (!printed) return failure(printed.error().display());
    return {};
}

std::expected<void, PrintError> run_print_thread(PrintService& service, const JobContext& context) {
    std::optional<std::expected<void, PrintError>> result;
    try {
        std::thread worker([&] {
            zantorel::base::set_thread_name(kWorkerName);
            try {
                result = run_print_job(service, context);
            } catch (...) {
                zantorel::base::report_internal_error(zantorel::base::current_exception_text() + " (thread " +
                                                      kWorkerName + ")");
                result.reset();
            }
        });
        worker.join();
    } catch (const std::system_error& e) {
        return failure("the print job could not be started: " + e.code().message());
    }
    if (!result) return failure("the print job stopped unexpectedly; check the printer's queue before printing again");
    return *result;
}

std::expected<std::string, PrintError> submit_print_job(PrintService& service, const base::SharedBytes& ready_pdf,
                                                        const PrintJobSettings& settings) {
    const auto pdf = read_print_ready_pdf(ready_pdf);
    if (!pdf) return failure(pdf.error());
    if (pdf->pages.empty()) return failure("the print-ready PDF has no pages");

    const ReadyPage& first = pdf->pages.front();
    double width = first.box.x1 - first.box.x0;
    double height = first.box.y1 - first.box.y0;
    if (first.rotation % 180 == 90) std::swap(width, height);
    const bool landscape = width > height + kSizeTolerance;
    if (!settings.fit_to_paper)
        if (const auto same_size = place_sheets(pdf->pages, width, height, std::nullopt); !same_size)
            return failure(same_size.error());

    auto printers = service.enumerate_printers();
    if (!printers) return failure(printers.error().display());
    auto default_name = service.default_printer();
    std::optional<std::string> chosen = settings.printer;
    if (!chosen && default_name && !default_name->empty()) chosen = *default_name;
    if (!chosen) return failure("there is no default printer; choose a printer");
    auto printer = find_printer(*printers, *chosen);
    if (!printer) return failure("the printer is not available: " + *chosen + " (reopen Print to refresh the list)");

    auto folder = JobFolder::create();
    if (!folder) return std::unexpected(folder.error());
    const JobContext context{std::move(*printer),
                             folder->path() / print_file_name(settings.document_name),
                             settings,
                             *pdf,
                             ready_pdf,
                             width,
                             height,
                             landscape};
    if (auto ran = run_print_thread(service, context); !ran) return std::unexpected(ran.error());
    return "spooled " + std::to_string(pdf->pages.size()) + " sheet(s)";
}

}  // namespace tavrin::print
