// Reading an XML text as a stream of events, for callers that build something of their
// own from it and need no tree: the same parser, guards and limits as read_xml, and the
// same error for the same text.
#pragma once

#include <span>
#include <string_view>

#include "zantorel/xfa/xml.hpp"

namespace zantorel::xfa {

// What the reader hands on, in document order. The views are valid during the call only.
class XmlEventSink {
public:
    virtual ~XmlEventSink() = default;
    // An element's start: its local name, namespace name (empty when none) and attributes
    // as XmlNode::attributes gives them.
    virtual void start_element(std::string_view local_name, std::string_view namespace_name,
                               std::span<const XmlAttribute> attributes) = 0;
    virtual void end_element() = 0;
    // A piece of the content: character data (CDATA sections' included), a comment's
    // content or a processing instruction's data, each as XmlNode::text gives it. One
    // text node may come in several pieces, each of whole characters; `first` marks the
    // first piece of each node.
    virtual void content(XmlNodeKind kind, std::string_view piece, bool first) = 0;
};

// Reads the text into the sink: nothing when read_xml would read it under these limits,
// else the error read_xml gives. The sink may have been handed events before an error.
std::expected<void, XmlError> read_xml_events(std::string_view text, XmlReadLimits limits, XmlEventSink& sink);

// Elements whose content a tree reading hands to a sink rather than building it.
class XmlDiversion {
public:
    virtual ~XmlDiversion() = default;
    // Asked at the start of each element outside content handed on already, once the
    // element stands in the tree: whether its content goes to the sink.
    virtual bool divert(XmlNode element) = 0;
    virtual XmlEventSink& sink() = 0;
};

// read_xml, the content of each element `diversion` takes handed to its sink and left out
// of the tree, which keeps the element itself, empty, with its byte range. Nodes are
// counted against the limit as read_xml counts them, and the errors are read_xml's;
// `left_out` gets the number of nodes the tree lacks.
std::expected<XmlDocument, XmlError> read_xml(std::string_view text, XmlReadLimits limits, XmlDiversion& diversion,
                                              std::size_t& left_out);

}  // namespace zantorel::xfa
