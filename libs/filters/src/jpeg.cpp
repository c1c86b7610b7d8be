// libjpeg reports errors by longjmp. Every jump target lives in a stage that holds
// only plain C data and calls only C functions, so a jump never skips a C++
// destructor; the driver between the stages sizes the buffers and makes the choices.
#include "zantorel/filters/jpeg.hpp"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace zantorel::filters::jpeg {

namespace {

struct DecodeJob {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code;
    int created;
};

struct EncodeJob {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    int created;
    unsigned char* out;
    unsigned long out_size;
};

extern "C" void decode_failed(j_common_ptr info) {
    auto* job = static_cast<DecodeJob*>(info->client_data);
    job->code = info->err->msg_code;
    (*info->err->format_message)(info, job->message);
    std::longjmp(job->jump, 1);
}

extern "C" void encode_failed(j_common_ptr info) {
    auto* job = static_cast<EncodeJob*>(info->client_data);
    std::longjmp(job->jump, 1);
}

extern "C" void stay_quiet(j_common_ptr) {}

int header_stage(DecodeJob* job, const unsigned char* data, unsigned long size, long max_memory, int keep_exif,
                 int keep_icc) {
    job->info.err = jpeg_std_error(&job->errors);
    job->errors.error_exit = decode_failed;
    job->errors.output_message = stay_quiet;
    if (setjmp(job->jump)) return 1;
    jpeg_create_decompress(&job->info);
    job->created = 1;
    job->info.client_data = job;
    job->info.mem->max_memory_to_use = max_memory;
    if (keep_exif) jpeg_save_markers(&job->info, JPEG_APP0 + 1, 0xFFFF);
    if (keep_icc) jpeg_save_markers(&job->info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_mem_src(&job->info, data, size);
    jpeg_read_header(&job->info, TRUE);
    return 0;
}

// 0 with the profile (to be freed by the caller), 1 on a decoder error, 2 without one.
int icc_stage(DecodeJob* job, unsigned char** profile, unsigned int* size) {
    if (setjmp(job->jump)) return 1;
    return jpeg_read_icc_profile(&job->info, profile, size) ? 0 : 2;
}

int start_stage(DecodeJob* job, J_COLOR_SPACE out_space) {
    if (setjmp(job->jump)) return 1;
    job->info.out_color_space = out_space;
    jpeg_start_decompress(&job->info);
    return 0;
}

// 0 with the next row in `out`, 1 on a decoder error, 2 when the decoder gave none.
int row_stage(DecodeJob* job, unsigned char* out) {
    if (setjmp(job->jump)) return 1;
    JSAMPROW row = out;
    return jpeg_read_scanlines(&job->info, &row, 1) == 1 ? 0 : 2;
}

int rows_stage(DecodeJob* job, unsigned char* out, std::size_t stride) {
    if (setjmp(job->jump)) return 1;
    while (job->info.output_scanline < job->info.output_height) {
        JSAMPROW row = out + static_cast<std::size_t>(job->info.output_scanline) * stride;
        jpeg_read_scanlines(&job->info, &row, 1);
    }
    jpeg_finish_decompress(&job->info);
    return 0;
}

struct EncodeStage {
    const unsigned char* samples;
    std::size_t stride;
    unsigned width, height;
    int channels, quality;
    int density_units;
    unsigned density_x, density_y;
    const unsigned char* icc;
    unsigned icc_size;
};

int encode_stage(EncodeJob* job, const EncodeStage* s) {
    job->info.err = jpeg_std_error(&job->errors);
    job->errors.error_exit = encode_failed;
    job->errors.output_message = stay_quiet;
    if (setjmp(job->jump)) return 1;
    jpeg_create_compress(&job->info);
    job->created = 1;
    job->info.client_data = job;
    jpeg_mem_dest(&job->info, &job->out, &job->out_size);
    job->info.image_width = s->width;
    job->info.image_height = s->height;
    job->info.input_components = s->channels;
    job->info.in_color_space = s->channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&job->info);
    jpeg_set_quality(&job->info, s->quality, TRUE);
    if (s->density_units) {
        job->info.write_JFIF_header = TRUE;
        job->info.density_unit = static_cast<UINT8>(s->density_units);
        job->info.X_density = static_cast<UINT16>(s->density_x);
        job->info.Y_density = static_cast<UINT16>(s->density_y);
    }
    jpeg_start_compress(&job->info, TRUE);
    if (s->icc) jpeg_write_icc_profile(&job->info, s->icc, s->icc_size);
    while (job->info.next_scanline < job->info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(s->samples) + static_cast<std::size_t>(job->info.next_scanline) * s->stride;
        jpeg_write_scanlines(&job->info, &row, 1);
    }
    jpeg_finish_compress(&job->info);
    return 0;
}

struct DecodeOwner {
    DecodeJob* job = nullptr;
    ~DecodeOwner() {
        if (job && job->created) jpeg_destroy_decompress(&job->info);
    }
};

struct EncodeOwner {
    EncodeJob* job;
    ~EncodeOwner() {
        if (job->created) jpeg_destroy_compress(&job->info);
        std::free(job->out);
    }
};

Model model_of(J_COLOR_SPACE space) {
    switch (space) {
        case JCS_GRAYSCALE: return Model::Gray;
        case JCS_RGB: return Model::Rgb;
        case JCS_YCbCr: return Model::YCbCr;
        case JCS_CMYK: return Model::Cmyk;
        case JCS_YCCK: return Model::Ycck;
        default: return Model::Other;
    }
}

Failure decoder_failure(const DecodeJob& job) {
    const bool memory = job.code == JERR_OUT_OF_MEMORY || job.code == JERR_NO_BACKING_STORE;
    return Failure{job.message[0] ? std::string(job.message) : std::string("the JPEG data could not be decoded"),
                   memory};
}

// The EXIF block of a kept APP1 marker, after its "Exif\0\0" signature.
std::optional<base::ByteVec> exif_block(const jpeg_decompress_struct& info) {
    static constexpr char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < sizeof kExif) continue;
        if (std::memcmp(m->data, kExif, sizeof kExif) != 0) continue;
        return base::ByteVec(m->data + sizeof kExif, m->data + m->data_length);
    }
    return std::nullopt;
}

// The header as read, with the markers the read keeps (they live in the decoder's
// pool, which the end of the decode frees).
std::expected<Header, Failure> read_header(DecodeJob& job, const ReadOptions& options) {
    Header header;
    const jpeg_decompress_struct& info = job.info;
    header.width = info.image_width;
    header.height = info.image_height;
    header.components = static_cast<unsigned>(info.num_components);
    header.model = model_of(info.jpeg_color_space);
    header.adobe = info.saw_Adobe_marker;
    if (options.keep_exif) header.exif = exif_block(info);
    if (options.keep_icc) {
        unsigned char* profile = nullptr;
        unsigned int size = 0;
        const int found = icc_stage(&job, &profile, &size);
        if (found == 0 && profile) header.icc.emplace(profile, profile + size);
        std::free(profile);
        if (found == 1) return std::unexpected(decoder_failure(job));
    }
    return header;
}

struct Layout {
    J_COLOR_SPACE space;
    unsigned channels;
};

Layout layout_of(Output output, const jpeg_decompress_struct& info) {
    switch (output) {
        case Output::Gray: return {JCS_GRAYSCALE, 1};
        case Output::Rgb: return {JCS_RGB, 3};
        case Output::Rgba: return {JCS_EXT_RGBA, 4};
        case Output::Cmyk: return {JCS_CMYK, 4};
        case Output::Stored: break;
    }
    return {info.jpeg_color_space, static_cast<unsigned>(info.num_components)};
}

// Reads the header into `job` and starts its decoder for the output `choose` picks: the
// picture's header and channels, its samples still to be read.
std::expected<Picture, Failure> start_decoding(DecodeJob& job, base::ByteView data, const ReadOptions& options,
                                               const OutputChoice& choose) {
    if (data.empty()) return std::unexpected(Failure{"the JPEG data is empty", false});
    const long max_memory = static_cast<long>(std::min<std::uint64_t>(options.max_memory, LONG_MAX));
    if (header_stage(&job, data.data(), static_cast<unsigned long>(data.size()), max_memory, options.keep_exif,
                     options.keep_icc) != 0)
        return std::unexpected(decoder_failure(job));
    auto header = read_header(job, options);
    if (!header) return std::unexpected(header.error());
    const std::expected<Output, Failure> output = choose(*header);
    if (!output) return std::unexpected(output.error());
    const Layout layout = layout_of(*output, job.info);
    const std::uint64_t bytes = std::uint64_t{header->width} * header->height * layout.channels;
    if (header->width == 0 || header->height == 0)
        return std::unexpected(Failure{"the JPEG picture has no pixels", false});
    if (bytes > options.max_memory)
        return std::unexpected(Failure{"the JPEG picture needs more memory than it may take", true});
    if (start_stage(&job, layout.space) != 0) return std::unexpected(decoder_failure(job));
    if (static_cast<unsigned>(job.info.output_components) != layout.channels ||
        job.info.output_width != header->width || job.info.output_height != header->height)
        return std::unexpected(Failure{"unsupported colour layout", false});
    Picture picture;
    picture.header = std::move(*header);
    picture.channels = layout.channels;
    return picture;
}

std::unique_ptr<DecodeJob> new_decode_job() {
    auto job = std::make_unique<DecodeJob>();
    std::memset(job.get(), 0, sizeof(DecodeJob));
    return job;
}

}  // namespace

std::expected<Picture, Failure> decode(base::ByteView data, const ReadOptions& options, const OutputChoice& choose) {
    const std::unique_ptr<DecodeJob> job = new_decode_job();
    DecodeOwner owner{job.get()};
    auto picture = start_decoding(*job, data, options, choose);
    if (!picture) return picture;
    try {
        picture->samples.resize(std::size_t{picture->header.width} * picture->header.height * picture->channels);
    } catch (const std::bad_alloc&) {
        return std::unexpected(Failure{"not enough memory for the JPEG picture", true});
    }
    if (rows_stage(job.get(), picture->samples.data(), std::size_t{picture->header.width} * picture->channels) != 0)
        return std::unexpected(decoder_failure(*job));
    return picture;
}

std::expected<Picture, Failure> decode(base::ByteView data, Output output, const ReadOptions& options) {
    return decode(data, options, [output](const Header&) -> std::expected<Output, Failure> { return output; });
}

struct RowReader::State {
    std::unique_ptr<DecodeJob> job;
    DecodeOwner owner;  // destroys the decoder before the job goes
    Header header;
    unsigned channels = 0;
    bool reading = true;
};

RowReader::RowReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
RowReader::RowReader(RowReader&&) noexcept = default;
RowReader& RowReader::operator=(RowReader&&) noexcept = default;
RowReader::~RowReader() = default;

std::expected<RowReader, Failure> RowReader::open(base::ByteView data, Output output, const ReadOptions& options) {
    auto state = std::make_unique<State>();
    state->job = new_decode_job();
    state->owner.job = state->job.get();
    auto started = start_decoding(*state->job, data, options,
                                  [output](const Header&) -> std::expected<Output, Failure> { return output; });
    if (!started) return std::unexpected(started.error());
    state->header = std::move(started->header);
    state->channels = started->channels;
    return RowReader(std::move(state));
}

const Header& RowReader::header() const { return state_->header; }
unsigned RowReader::channels() const { return state_->channels; }

bool RowReader::read_row(base::Byte* out) {
    if (!state_ || !state_->reading) return false;
    DecodeJob& job = *state_->job;
    if (job.info.output_scanline >= job.info.output_height || row_stage(&job, out) != 0) {
        state_->reading = false;
        return false;
    }
    return true;
}

std::optional<base::ByteVec> encode(base::ByteView samples, std::uint32_t width, std::uint32_t height,
                                    unsigned channels, const EncodeSettings& settings) {
    if ((channels != 1 && channels != 3) || width == 0 || height == 0) return std::nullopt;
    const std::size_t stride = std::size_t{width} * channels;
    if (samples.size() / stride < height) return std::nullopt;
    auto job = std::make_unique<EncodeJob>();
    std::memset(job.get(), 0, sizeof(EncodeJob));
    EncodeOwner owner{job.get()};
    EncodeStage stage{};
    stage.samples = samples.data();
    stage.stride = stride;
    stage.width = width;
    stage.height = height;
    stage.channels = static_cast<int>(channels);
    stage.quality = std::clamp(settings.quality, 1, 100);
    stage.density_units = settings.density_units;
    stage.density_x = settings.density_x;
    stage.density_y = settings.density_y;
    if (settings.icc && !settings.icc->empty()) {
        stage.icc = settings.icc->data();
        stage.icc_size = static_cast<unsigned>(settings.icc->size());
    }
    if (encode_stage(job.get(), &stage) != 0 || !job->out) return std::nullopt;
    return base::ByteVec(job->out, job->out + job->out_size);
}

}  // namespace zantorel::filters::jpeg
