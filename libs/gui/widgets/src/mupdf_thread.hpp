// The MuPDF context of the calling thread (the interface thread draws icons and
// pictures with it); null when MuPDF could not start.
#pragma once

struct fz_context;

namespace zantorel::gui::detail {

fz_context* thread_mupdf();

}  // namespace zantorel::gui::detail
