#include "zantorel/sign/validation_message.hpp"

namespace zantorel::sign {

namespace {

std::string identity(std::string_view text) { return std::string(text); }

// The text with its first "{}" replaced.
std::string fill_first(std::string text, std::string_view value) {
    if (const std::size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

ValidationMessage::ValidationMessage(std::string_view sentence) : template_(sentence), text_(sentence) {}

ValidationMessage::ValidationMessage(std::string_view sentence, MessageArgs args)
    : template_(sentence), args_(std::move(args)) {
    text_ = localized(identity);
}

ValidationMessage ValidationMessage::with_args(std::string_view sentence, MessageArgs args) {
    return ValidationMessage(sentence, std::move(args));
}

std::string ValidationMessage::localized(const Translate& translate) const {
    std::string t = translate(template_);
    const std::vector<std::string>& values = args_.values();
    switch (args_.kind()) {
        case MessageArgs::Kind::None: return t;
        case MessageArgs::Kind::List: {
            std::string joined;
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i > 0) joined += ", ";
                joined += translate(values[i]);
            }
            return fill_first(std::move(t), joined);
        }
        case MessageArgs::Kind::Detail:
        case MessageArgs::Kind::Text: return fill_first(std::move(t), values.front());
        case MessageArgs::Kind::Pair: {
            const std::size_t first = t.find("{}");
            if (first == std::string::npos) return t;
            const std::size_t second = t.find("{}", first + 2);
            if (second == std::string::npos) return t;
            std::size_t third = t.find("{}", second + 2);
            if (third == std::string::npos) third = t.size();
            return t.substr(0, first) + values[0] + t.substr(first + 2, second - first - 2) + values[1] +
                   t.substr(second + 2, third - second - 2);
        }
    }
    return t;
}

}  // namespace zantorel::sign
