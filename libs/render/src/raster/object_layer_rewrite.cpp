#include "raster/object_layer_rewrite.hpp"

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"

namespace zantorel::render {

std::optional<base::SharedBytes> object_layer_rewrite(const base::SharedBytes& bytes, const std::string& password) {
    auto document = cos::Document::open(bytes, password.empty() ? std::nullopt : std::optional<std::string>(password));
    if (!document) return std::nullopt;
    if (document->security_handler()) document->remove_encryption();
    auto written = cos::write_full(*document, cos::SaveOptions{});
    if (!written) return std::nullopt;
    return base::SharedBytes(std::move(*written));
}

}  // namespace zantorel::render
