/*
 * Translates between the protocol's JSON and the server's own types. Capabilities are read
 * leniently, with anything absent or of the wrong type leaving a default, while positions in a
 * request are read strictly and throw an error that becomes the answer. Ranges pass through a
 * position mapper, so their numbers depend on the encoding chosen from the capabilities.
 */
#include "host/lsp/protocol.h"

#include <algorithm>

namespace kpx::host::lsp {
namespace {

// The value at a path of nested objects, or null when any step is missing.
const Json& At(const Json& json, std::initializer_list<const char*> path) {
  // The shared null outlives the call, so a reference to it can be returned. Callers test the type
  // of the result and need no separate check for a missing step.
  static const Json kNull;
  const Json* at = &json;
  for (const char* key : path) {
    if (!at->is_object() || !at->contains(key)) return kNull;
    at = &(*at)[key];
  }
  return *at;
}

bool Flag(const Json& json, std::initializer_list<const char*> path) {
  const Json& value = At(json, path);
  return value.is_boolean() && value.get<bool>();
}

std::size_t Coordinate(const Json& position, const char* name) {
  const Json& value = At(position, {name});
  // Fractions and negative numbers are refused, and so is an unsigned value beyond the signed
  // 64-bit range, because it turns negative in this test.
  if (!value.is_number_integer() || value.get<int64_t>() < 0) {
    throw RpcError(kInvalidParams, std::string("a position needs a non-negative \"") + name + "\"");
  }
  return value.get<std::size_t>();
}

}  // namespace

ClientAbilities AbilitiesFrom(const Json& capabilities) {
  ClientAbilities abilities;
  // The first encoding of the client's list (its order of preference) that the server knows.
  const Json& offered = At(capabilities, {"general", "positionEncodings"});
  if (offered.is_array()) {
    // Unknown names are passed over: "utf-7", "utf-32", "utf-16" selects UTF-32. With no known
    // name the default UTF-16 stays.
    for (const Json& name : offered) {
      if (!name.is_string()) continue;
      if (auto encoding = EncodingFromName(name.get_ref<const std::string&>())) {
        abilities.encoding = *encoding;
        break;
      }
    }
  }
  abilities.code_action_literals =
      At(capabilities, {"textDocument", "codeAction", "codeActionLiteralSupport"}).is_object();
  abilities.disabled_actions =
      Flag(capabilities, {"textDocument", "codeAction", "disabledSupport"});
  abilities.document_changes =
      Flag(capabilities, {"workspace", "workspaceEdit", "documentChanges"});
  abilities.apply_edit = Flag(capabilities, {"workspace", "applyEdit"});
  return abilities;
}

Json PositionJson(Position position) {
  return {{"line", position.line}, {"character", position.character}};
}

Json RangeJson(const PositionMapper& mapper, UnitRange range) {
  // The start is converted first, so that the end can continue the mapper's walk from there.
  Json start = PositionJson(mapper.ToPosition(range.begin));
  return {{"start", std::move(start)}, {"end", PositionJson(mapper.ToPosition(range.end))}};
}

UnitRange RangeFrom(const PositionMapper& mapper, const Json& range) {
  const auto offset = [&](const char* name) {
    const Json& at = At(range, {name});
    if (!at.is_object())
      throw RpcError(kInvalidParams, std::string("a range needs \"") + name + "\"");
    return mapper.ToOffset({Coordinate(at, "line"), Coordinate(at, "character")});
  };
  const std::size_t begin = offset("start");
  const std::size_t end = offset("end");
  // A range sent backwards is put in order, so callers can rely on begin not exceeding end.
  return {std::min(begin, end), std::max(begin, end)};
}

}  // namespace kpx::host::lsp
