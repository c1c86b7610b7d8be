// The object-layer names the organiser's sources use unqualified.
#pragma once

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::organize {

using cos::Array;
using cos::CosError;
using cos::CosResult;
using cos::Dictionary;
using cos::Document;
using cos::Object;
using cos::ObjectId;
using cos::ObjectKind;

}  // namespace zantorel::organize
