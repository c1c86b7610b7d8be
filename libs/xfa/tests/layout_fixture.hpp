// Templates for layout tests: a body of XFA template XML inside a root subform, parsed
// whole, and data texts read as the form model reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "zantorel/xfa/packets.hpp"
#include "zantorel/xfa/template.hpp"

namespace layout_fixture {

inline zantorel::xfa::XfaTemplate form_of(std::string_view root_attributes, std::string_view body) {
    const std::string text = std::string("<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">") +
                             "<subform name=\"form1\" " + std::string(root_attributes) + ">" + std::string(body) +
                             "</subform></template>";
    auto parsed = zantorel::xfa::parse_template(text);
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().message());
    return parsed ? std::move(*parsed) : zantorel::xfa::XfaTemplate{};
}

inline zantorel::xfa::DataNode data_of(std::string_view body) {
    const std::string text = "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data>" +
                             std::string(body) + "</xfa:data></xfa:datasets>";
    auto data = zantorel::xfa::read_xfa_data(text);
    EXPECT_TRUE(data);
    return data ? std::move(*data) : zantorel::xfa::DataNode{};
}

}  // namespace layout_fixture
